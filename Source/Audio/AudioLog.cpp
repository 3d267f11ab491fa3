#include "Source/Audio/AudioLog.h"

#include "Source/Platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Audio {
namespace {

std::mutex& ReceiverMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Receiver() {
    static std::function<void(const std::string&)> receiver;
    return receiver;
}

}  // namespace

void Log(const char* format, ...) {
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> lock(ReceiverMutex());
    if (Receiver()) {
        Receiver()(text);
    } else {
        Util::Log("%s", text);
    }
}

void SetLogReceiver(std::function<void(const std::string&)> receiver) {
    std::lock_guard<std::mutex> lock(ReceiverMutex());
    Receiver() = std::move(receiver);
}

}  // namespace Audio

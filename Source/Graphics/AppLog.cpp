#include "Source/Graphics/AppLog.h"

#include "Source/Platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Graphics {
namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Sink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void AppLog(const char* format, ...)
{
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    Util::Log("%s", buffer);
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink()) {
        Sink()(buffer);
    }
}

void SetAppLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}

}  // namespace Graphics

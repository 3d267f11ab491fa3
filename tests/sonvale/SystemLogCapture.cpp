#include "SystemLogCapture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gMutex;
std::vector<std::string> gLines;
std::vector<int> gPriorities;

void Record(int priority, const char* format, va_list arguments) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.emplace_back(line);
    gPriorities.push_back(priority);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void syslog(int priority, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Record(priority, format, arguments);
    va_end(arguments);
}

extern "C" __attribute__((visibility("default"))) void __syslog_chk(int priority, int, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Record(priority, format, arguments);
    va_end(arguments);
}

namespace SonvaleTest {

SystemLogCapture::SystemLogCapture() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
    gPriorities.clear();
}

std::vector<std::string> SystemLogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

std::vector<int> SystemLogCapture::Priorities() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPriorities;
}

} // namespace SonvaleTest

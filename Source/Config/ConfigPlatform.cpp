#include "Source/Config/ConfigPlatform.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Corvane::Config::Platform {

namespace {

LogObserver& CurrentLogObserver() {
    static LogObserver observer;
    return observer;
}

uint32_t ParsePart(const std::string& part) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(part.c_str(), &end, 10);
    if (end == part.c_str() || errno == ERANGE || value > INT32_MAX || value < INT32_MIN) {
        return 0;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

Version ParseVersion(const std::string& text) {
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t start = 0;
    for (int index = 0; index < 4; ++index) {
        const size_t dot = index < 3 ? text.find('.', start) : std::string::npos;
        parts[index] = ParsePart(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos || dot + 1 >= text.size()) {
            break;
        }
        start = dot + 1;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

int CompareVersions(const std::string& first, const std::string& second) {
    const Version a = ParseVersion(first);
    const Version b = ParseVersion(second);
    const uint32_t left[4] = {a.major, a.minor, a.patch, a.build};
    const uint32_t right[4] = {b.major, b.minor, b.patch, b.build};
    for (int index = 0; index < 4; ++index) {
        if (left[index] != right[index]) {
            return left[index] > right[index] ? 4 - index : -1;
        }
    }
    return 0;
}

std::string AppDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] != '\0') {
        return std::string(dataHome) + "/Corvane";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/Corvane";
}

bool CreateFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

std::string ProgramVersion() {
    return CORVANE_PROGRAM_VERSION;
}

bool HasElevatedPrivileges() {
    return false;
}

void Log(const char* format, ...) {
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (CurrentLogObserver()) {
        CurrentLogObserver()(text);
    }
}

void SetLogObserver(LogObserver observer) {
    CurrentLogObserver() = std::move(observer);
}

}  // namespace Corvane::Config::Platform

#include "Source/Config/ConfigPlatform.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/Versions.h"

namespace Corvane::Config::Platform {

namespace {

LogObserver& CurrentLogObserver() {
    static LogObserver observer;
    return observer;
}

}  // namespace

Version ParseVersion(const std::string& text) {
    Version version;
    Util::ParseVersion(text, version.major, version.minor, version.patch, version.build);
    return version;
}

int CompareVersions(const std::string& first, const std::string& second) {
    return Util::CompareVersions(first, second);
}

std::string AppDataFolder() {
    return Util::GetAppDataFolder();
}

bool CreateFolder(const std::string& path) {
    return Util::MakePrivateFolder(path);
}

std::string ProgramVersion() {
    return Util::ToUtf8(Util::GetAppVersion());
}

bool HasElevatedPrivileges() {
    return Util::AppHasElevatedPrivileges();
}

void Log(const char* format, ...) {
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    Util::Log("%s", text);
    if (CurrentLogObserver()) {
        CurrentLogObserver()(text);
    }
}

void Notice(const std::string& message) {
    if (Util::IsLoggingEnabled()) {
        Log("%s", message.c_str());
    } else {
        std::fputs(message.c_str(), stderr);
    }
}

void SetLogObserver(LogObserver observer) {
    CurrentLogObserver() = std::move(observer);
}

}  // namespace Corvane::Config::Platform

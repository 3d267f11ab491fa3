#include "Source/Platform/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace Util {
namespace {

constexpr const char* appFolderName = "Corvane";
constexpr uint32_t maxPathLength = 1024;

std::mutex& OverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& DataFolderOverride() {
    static std::string folder;
    return folder;
}

std::string AbsoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::string WithoutClosingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::string GetAppDataFolder() {
    {
        std::lock_guard<std::mutex> lock(OverrideMutex());
        if (!DataFolderOverride().empty()) {
            return DataFolderOverride();
        }
    }
    std::string base = AbsoluteEnvironmentPath("XDG_DATA_HOME");
    if (base.empty()) {
        base = GetHomeFolder() + "/.local/share";
    }
    return WithoutClosingSlashes(base) + "/" + appFolderName;
}

void SetAppDataFolderOverride(const std::string& folder) {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    DataFolderOverride() = folder.empty() ? std::string() : WithoutClosingSlashes(folder);
}

std::string GetResourceFolder() {
    const std::filesystem::path executableFolder(GetExecutableFolder());
    return (executableFolder.parent_path() / "share" / appFolderName).string();
}

std::string GetHomeFolder() {
    const std::string home = AbsoluteEnvironmentPath("HOME");
    if (!home.empty()) {
        return WithoutClosingSlashes(home);
    }
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr) {
        return WithoutClosingSlashes(entry->pw_dir);
    }
    return "/";
}

std::string GetTempFolder() {
    std::string runtime = AbsoluteEnvironmentPath("XDG_RUNTIME_DIR");
    const std::string folder =
        runtime.empty() ? GetAppDataFolder() + "/tmp" : WithoutClosingSlashes(runtime) + "/" + appFolderName;
    if (!MakePrivateFolder(folder)) {
        return {};
    }
    return folder + "/";
}

std::string GetExecutableFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return executable.parent_path().string();
}

std::string FindHelperExecutable(const std::string& executableFolder, const std::string& name) {
    const std::filesystem::path folder(executableFolder);
    const std::filesystem::path beside = folder / name;
    const std::filesystem::path installed = folder.parent_path() / "libexec" / "corvane" / name;
    if (access(beside.c_str(), X_OK) != 0 && access(installed.c_str(), X_OK) == 0) {
        return installed.string();
    }
    return beside.string();
}

uint32_t GetMaxPathLength() {
    return maxPathLength;
}

bool MakePrivateFolder(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path path(folder);
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        return false;
    }
    if ((status.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

}  // namespace Util

#include "InstalledService.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace corvane::test {

InstalledService::InstalledService(const std::string& name)
{
    char pattern[] = "/tmp/corvane-installed-service-XXXXXX";
    if (!mkdtemp(pattern)) {
        return;
    }
    folder_ = pattern;
    const std::string program = folder_ + "/service";
    std::ofstream(program) << "#!/bin/sh\ntouch '" << folder_ << "/started'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(folder_ + "/dbus-1/services");
    std::ofstream(folder_ + "/dbus-1/services/" + name + ".service")
        << "[D-BUS Service]\nName=" << name << "\nExec=" << program << "\n";

    const char* dataFolders = std::getenv("XDG_DATA_DIRS");
    if (dataFolders != nullptr) {
        savedDataFolders_ = dataFolders;
    }
    // The folders the desktop uses when the variable is unset.
    const std::string machine = dataFolders != nullptr ? dataFolders : "/usr/local/share:/usr/share";
    ::setenv("XDG_DATA_DIRS", (folder_ + ":" + machine).c_str(), 1);
}

InstalledService::~InstalledService()
{
    if (folder_.empty()) {
        return;
    }
    if (savedDataFolders_) {
        ::setenv("XDG_DATA_DIRS", savedDataFolders_->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_DIRS");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool InstalledService::Started() const
{
    return !folder_.empty() && std::filesystem::exists(folder_ + "/started");
}

}  // namespace corvane::test

#include "PrivateNetworkNamespace.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace corvane::peer {

bool insidePrivateNetworkNamespace() {
    struct stat own {};
    if (::stat("/proc/self/ns/net", &own) != 0)
        return false;
    DIR* named = ::opendir("/run/netns");
    if (named == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(named)) {
        struct stat listed {};
        const std::string path = std::string("/run/netns/") + entry->d_name;
        if (entry->d_name[0] != '.' && ::stat(path.c_str(), &listed) == 0 && listed.st_ino == own.st_ino &&
            listed.st_dev == own.st_dev) {
            found = true;
            break;
        }
    }
    ::closedir(named);
    return found;
}

}  // namespace corvane::peer

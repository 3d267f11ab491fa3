#include "Source/Platform/ProcessTable.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Util {

std::optional<ProcessTable::Entry> ProcessTable::ParseStat(const std::string& stat) {
    // "pid (comm) state ppid pgrp ..."
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return std::nullopt;
    }
    Entry entry;
    char* end = nullptr;
    entry.pid = std::strtoll(stat.c_str(), &end, 10);
    if (end == stat.c_str()) {
        return std::nullopt;
    }
    entry.commandName = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    if (!(rest >> state >> entry.parentPid >> entry.groupId)) {
        return std::nullopt;
    }
    return entry;
}

std::optional<ProcessTable::Entry> ProcessTable::Read(int64_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) {
        return std::nullopt;
    }
    return ParseStat(stat);
}

std::vector<ProcessTable::Entry> ProcessTable::List() {
    std::vector<Entry> entries;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return entries;
    }
    while (const dirent* item = readdir(proc)) {
        char* end = nullptr;
        const long long pid = std::strtoll(item->d_name, &end, 10);
        if (end == item->d_name || *end != '\0' || pid <= 0) {
            continue;
        }
        if (auto entry = Read(pid)) {  // a process may end while the table is read
            entries.push_back(std::move(*entry));
        }
    }
    closedir(proc);
    return entries;
}

std::string ProcessTable::ExecutablePath(int64_t pid) {
    char path[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), path, sizeof(path) - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace Util

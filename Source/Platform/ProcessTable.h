#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Util {

// The processes of the system, read from /proc.
class ProcessTable {
public:
    struct Entry {
        int64_t pid = 0;
        int64_t parentPid = 0;
        int64_t groupId = 0;
        std::string commandName;  // at most 15 bytes, as the kernel keeps it
    };

    static std::vector<Entry> List();
    static std::optional<Entry> Read(int64_t pid);
    // The target of /proc/<pid>/exe, empty when it cannot be read.
    static std::string ExecutablePath(int64_t pid);
    // The fields of one /proc/<pid>/stat text; the command name may hold spaces and parentheses.
    static std::optional<Entry> ParseStat(const std::string& stat);
};

}  // namespace Util

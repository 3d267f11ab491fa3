#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace Qir::test {

// The names of the process's threads as the system keeps them (at most 15 bytes).
inline std::set<std::string> ThreadNames() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

}  // namespace Qir::test

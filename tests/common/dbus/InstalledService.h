#pragma once

#include <optional>
#include <string>

namespace corvane::test {

// A D-Bus service as a desktop's package installs it: a service file in a folder of its own that is
// first on XDG_DATA_DIRS while the object lives, as a session bus started with the machine's service
// folders finds it. Its program only leaves a mark that a bus started it.
class InstalledService {
public:
    explicit InstalledService(const std::string& name);
    ~InstalledService();
    InstalledService(const InstalledService&) = delete;
    InstalledService& operator=(const InstalledService&) = delete;

    // Whether a bus ran the service's program.
    bool Started() const;

private:
    std::string folder_;
    std::optional<std::string> savedDataFolders_;
};

}  // namespace corvane::test

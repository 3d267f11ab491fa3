#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return root; }
    std::string operator/(const std::string& name) const { return root + "/" + name; }

    // What the folder holds directly, in no particular order.
    std::vector<std::filesystem::path> entries() const;

    // One folder for the whole test process, made on first use and removed when the process ends.
    static const ScratchFolder& for_process();

    static void write(const std::string& path, const std::string& content);
    static std::string read(const std::string& path);

private:
    std::string root;
};

}  // namespace corvane::test

#include "ScratchFolder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

namespace corvane::test {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    const bool made = mkdtemp(pattern.data()) != nullptr;
    EXPECT_TRUE(made) << "cannot make a scratch folder from " << pattern;
    if (made) {
        root = pattern;
    }
}

ScratchFolder::~ScratchFolder() {
    if (root.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

const ScratchFolder& ScratchFolder::for_process() {
    static const ScratchFolder folder;
    return folder;
}

std::vector<std::filesystem::path> ScratchFolder::entries() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        found.push_back(entry.path());
    }
    return found;
}

void ScratchFolder::write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ScratchFolder::read(const std::string& path) {
    // In one piece: a character at a time, a file of tens of megabytes takes minutes under the thread
    // sanitizer.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace corvane::test

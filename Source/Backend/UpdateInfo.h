#pragma once

#include <cstdint>
#include <string>

namespace Backend {

// The largest update package the program downloads: far above a program package, far below what
// fills a disk.
constexpr uint32_t kMaxPackageSize = 256u * 1024 * 1024;

// One package offered by the update service, in the order of its answer.
struct UpdateInfo {
    int32_t index = 0;
    uint32_t version = 0;
    std::string versionName;
    std::string binaryUrl;
    std::string md5;        // lower-case hexadecimal; empty when the answer has none
    uint32_t fileSize = 0;  // 0 when the answer has none
    std::string releaseNotes;
};

}  // namespace Backend

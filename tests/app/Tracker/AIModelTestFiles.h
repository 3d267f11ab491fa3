#pragma once

#include "Source/Tracker/AIModelSettings.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test {

// OpenCV runs its layers on a TBB worker pool that the thread sanitizer cannot see into (TBB is
// not instrumented), so sanitizer builds run them on the calling thread instead; the program's own
// threads are still checked.
inline void RunOpenCvOnCallingThreadUnderSanitizer() {
#if defined(__SANITIZE_THREAD__)
    cv::setNumThreads(0);
#endif
}

// The models that the build generates for the AI tests (tests/app/Tracker/make_test_models.py).
inline std::string AIModelPath(const std::string& name) {
    return std::string(CORVANE_BINARY_DIR) + "/ai-test-models/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The key and IV the generator enciphers with; the plain length is the plain model's size.
inline Corvane::AIModelSettings TestModelSettings(const std::string& plainModel) {
    Corvane::AIModelSettings settings;
    for (std::size_t index = 0; index < settings.key.size(); ++index) {
        settings.key[index] = static_cast<uint8_t>(index);
    }
    for (std::size_t index = 0; index < settings.iv.size(); ++index) {
        settings.iv[index] = static_cast<uint8_t>(100 + index);
    }
    settings.plainLength = ReadBytes(AIModelPath(plainModel)).size();
    return settings;
}

// Per detection: confidence, centre x, centre y, width, height, as the generator computed them.
inline std::vector<std::array<double, 5>> ReadReference(const std::string& name) {
    std::vector<std::array<double, 5>> rows;
    std::ifstream file(AIModelPath(name));
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream values(line);
        std::array<double, 5> row{};
        for (double& value : row) {
            values >> value;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace corvane::test

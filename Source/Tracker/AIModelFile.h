#pragma once

#include "Source/Tracker/AIModelSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

// The enciphered detector model: read whole into memory and deciphered there; the plain model is
// never written anywhere.
class AIModelFile {
public:
    using Bytes = std::shared_ptr<std::vector<uint8_t>>;

    // "<resource folder>/model".
    static std::string GetDefaultModelPath();

    // The whole file (a "file://" URL is accepted); empty with a log line when it cannot be
    // opened or is empty.
    static Bytes ReadFile(const std::string& path);

    // AES-256-CBC with the settings' key and IV, cut to the plain length. Empty when the length
    // is not a whole number of blocks or the plain length is longer than what was deciphered.
    static Bytes DecryptModel(const std::vector<uint8_t>& enciphered, const AIModelSettings& settings);
};

}  // namespace Corvane

#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Corvane {

// How the enciphered model file is read: AES-256-CBC key and IV and the plain model's length
// (0: the whole deciphered content). They are delivered together with the model file by whoever
// builds the product; the defaults come from the build (CORVANE_AI_MODEL_KEY, ..._IV, ..._LENGTH).
struct AIModelSettings {
    std::array<uint8_t, 32> key{};
    std::array<uint8_t, 16> iv{};
    uint64_t plainLength = 0;
    // The model file; empty selects "<resource folder>/model".
    std::string modelPath;

    static AIModelSettings FromBuild();
    // Reads 2 x N hexadecimal digits into the bytes; false (bytes unchanged) for any other text.
    template <std::size_t N>
    static bool ParseHex(const std::string& text, std::array<uint8_t, N>& bytes);
};

}  // namespace Corvane

#pragma once

#include <array>
#include <cstdint>

namespace Corvane::Config {

// The AES-256 key and CBC initialisation vector of save.dat. A setting: the program passes its
// default, which every installation shares so that existing files stay readable; a file can be
// read only with the key and IV that wrote it.
struct SecureFileKey {
    std::array<uint8_t, 32> key{};
    std::array<uint8_t, 16> iv{};

    static SecureFileKey Default();
};

}  // namespace Corvane::Config

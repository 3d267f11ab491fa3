#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Corvane::Config {

// The 64-bit hash kept in the ".cfg" file beside config.json: a variant of CityHash64 over the
// bytes of the text. Existing hash files stay valid only while this stays bit for bit the same.
uint64_t ConfigHash(const char* data, size_t length);
inline uint64_t ConfigHash(std::string_view text) {
    return ConfigHash(text.data(), text.size());
}

}  // namespace Corvane::Config

#pragma once

#include <cstdint>
#include <vector>

namespace qirstream {

// The pre-shared key and identity of one DTLS connection. The identity is not
// owned: it must outlive the configuration of the key (the TLS engine copies it).
struct PSKInfo {
    static constexpr std::size_t KeyLength = 16;

    // A key list of any other length leaves the key zeroed and the record invalid:
    // the key is never truncated or padded.
    PSKInfo(const char* identity, const std::vector<std::uint8_t>& key);

    bool IsValid() const { return valid; }

    std::uint8_t psk[KeyLength];
    const char* identity;
    bool valid;
};

} // namespace qirstream

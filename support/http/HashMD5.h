#pragma once

#include <string>

#include "support/helpers/MbedTlsCompat.h"

namespace support {

// Incremental MD5 digest of a download.
class HashMD5 {
public:
    HashMD5() = default;
    ~HashMD5();
    HashMD5(const HashMD5&) = delete;
    HashMD5& operator=(const HashMD5&) = delete;

    void Init();
    void Update(unsigned char const* data, unsigned long length);
    // Ends the digest: 32 lower-case hexadecimal characters when `hex` is set, else 16 raw bytes.
    std::string Finish(bool hex);
    bool Active() const { return _active; }

private:
    mbedtls_md5_context _context{};
    bool _active = false;
};

}  // namespace support

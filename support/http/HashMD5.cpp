#include "support/http/HashMD5.h"

#include "support/helpers/Digest.h"

namespace support {

HashMD5::~HashMD5() {
    if (_active) {
        mbedtls_md5_free(&_context);
    }
}

void HashMD5::Init() {
    if (_active) {
        mbedtls_md5_free(&_context);
    }
    mbedtls_md5_init(&_context);
    mbedtls_md5_starts(&_context);
    _active = true;
}

void HashMD5::Update(unsigned char const* data, unsigned long length) {
    if (_active) {
        mbedtls_md5_update(&_context, data, length);
    }
}

std::string HashMD5::Finish(bool hex) {
    unsigned char digest[16] = {};
    if (_active) {
        _active = false;
        mbedtls_md5_finish(&_context, digest);
        mbedtls_md5_free(&_context);
    }
    const std::string raw(reinterpret_cast<const char*>(digest), sizeof(digest));
    return hex ? to_hex(raw) : raw;
}

}  // namespace support

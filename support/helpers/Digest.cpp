#include "support/helpers/Digest.h"

#include "support/helpers/MbedTlsCompat.h"

namespace support {

namespace {
const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string finish(const unsigned char* digest, std::size_t size, bool hex) {
    std::string raw(reinterpret_cast<const char*>(digest), size);
    return hex ? to_hex(raw) : raw;
}
}  // namespace

std::string to_hex(const std::string& data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 2);
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::string sha256(const std::string& data, bool hex) {
    unsigned char digest[32];
    mbedtls_sha256(bytes(data), data.size(), digest, 0);
    return finish(digest, sizeof digest, hex);
}

std::string md5(const std::string& data, bool hex) {
    unsigned char digest[16];
    mbedtls_md5(bytes(data), data.size(), digest);
    return finish(digest, sizeof digest, hex);
}

}  // namespace support

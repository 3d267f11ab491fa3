#include "support/helpers/Base64.h"

#include "support/helpers/MbedTlsCompat.h"

namespace support::Base64 {

namespace {
const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
}  // namespace

std::string encode(const std::string& data) {
    if (data.empty()) {
        return "\n";
    }
    std::size_t needed = 0;
    mbedtls_base64_encode(nullptr, 0, &needed, bytes(data), data.size());
    std::string text(needed, '\0');
    std::size_t written = 0;
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(text.data()), text.size(), &written, bytes(data),
                              data.size()) != 0) {
        return {};
    }
    text.resize(written);
    text.push_back('\n');
    return text;
}

std::string decode(const std::string& text) {
    std::size_t needed = 0;
    if (mbedtls_base64_decode(nullptr, 0, &needed, bytes(text), text.size()) == MBEDTLS_ERR_BASE64_INVALID_CHARACTER) {
        return {};
    }
    if (needed == 0) {
        return {};
    }
    std::string data(needed, '\0');
    std::size_t written = 0;
    if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(data.data()), data.size(), &written, bytes(text),
                              text.size()) != 0) {
        return {};
    }
    data.resize(written);
    return data;
}

}  // namespace support::Base64

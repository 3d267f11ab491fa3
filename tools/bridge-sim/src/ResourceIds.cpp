#include "ResourceIds.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace bridgesim {

namespace {
std::string toHex(const unsigned char* data, size_t size, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

std::vector<unsigned char> randomBytes(size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random bytes");
    return bytes;
}
}  // namespace

ResourceIds::ResourceIds(std::string bridgeId) : bridgeId_(std::move(bridgeId)) {}

std::string ResourceIds::uuid(const std::string& kind, const std::string& key) const {
    const std::string text = bridgeId_ + "/" + kind + "/" + key;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // name-based layout
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    const std::string hex = toHex(digest, 16, false);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

std::string ResourceIds::randomHex(size_t bytes, bool upperCase) {
    const auto data = randomBytes(bytes);
    return toHex(data.data(), data.size(), upperCase);
}

std::string ResourceIds::randomUsername() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-";
    const auto data = randomBytes(40);
    std::string out;
    for (unsigned char byte : data)
        out.push_back(alphabet[byte % (sizeof(alphabet) - 1)]);
    return out;
}

}  // namespace bridgesim

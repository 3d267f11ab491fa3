#include "Source/Light/BridgeKeyCipher.h"

#include "support/helpers/Base64.h"
#include "support/helpers/MbedTlsCompat.h"

#include <cstring>
#include <vector>

namespace Qir {
namespace {

constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t blockSize = 16;
constexpr std::size_t maxLength = 255;

int IndexOf(char c) {
    const char* found = std::strchr(alphabet, c);
    return c != '\0' && found != nullptr ? static_cast<int>(found - alphabet) : -1;
}

std::size_t PackedSize(std::size_t n) {
    return (6 * n + 7) / 8;
}

void PutWord(unsigned char* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<unsigned char>(word >> (8 * i));
    }
}

bool Crypt(int mode, const unsigned char* key, const unsigned char* iv, const std::string& input, std::string& output) {
    if (input.empty() || input.size() % blockSize != 0) {
        return false;
    }
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    int result = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(&context, key, 256)
                                             : mbedtls_aes_setkey_dec(&context, key, 256);
    unsigned char chain[blockSize];
    std::memcpy(chain, iv, blockSize);
    output.assign(input.size(), '\0');
    if (result == 0) {
        result = mbedtls_aes_crypt_cbc(&context, mode, input.size(), chain,
                                       reinterpret_cast<const unsigned char*>(input.data()),
                                       reinterpret_cast<unsigned char*>(output.data()));
    }
    mbedtls_aes_free(&context);
    return result == 0;
}

}  // namespace

BridgeKeyCipher::BridgeKeyCipher(const KeyWords& w) {
    const uint32_t keyOrder[8] = {w[0], w[4], w[1], w[5], w[2], w[6], w[3], w[7]};
    for (int i = 0; i < 8; ++i) {
        PutWord(mKey.data() + 4 * i, keyOrder[i]);
    }
    const uint32_t vectorWords[4] = {w[0] ^ w[8], w[1] ^ w[7], w[2] ^ w[6], w[3] ^ w[5]};
    for (int i = 0; i < 4; ++i) {
        PutWord(mVector.data() + 4 * i, vectorWords[i]);
    }
}

std::string BridgeKeyCipher::Reorder(const std::string& value) {
    const std::size_t q = value.size() / 4;
    const std::size_t m = value.size() - 4 * q;
    std::string out;
    for (int block = 3; block >= 0; --block) {
        out += value.substr(m + static_cast<std::size_t>(block) * q, q);
    }
    return out + value.substr(0, m);
}

std::string BridgeKeyCipher::Restore(const std::string& reordered) {
    const std::size_t q = reordered.size() / 4;
    const std::size_t m = reordered.size() - 4 * q;
    std::string out = reordered.substr(4 * q, m);
    for (int block = 3; block >= 0; --block) {
        out += reordered.substr(static_cast<std::size_t>(block) * q, q);
    }
    return out;
}

std::string BridgeKeyCipher::EncipherText(const std::string& value) const {
    const std::size_t n = value.size();
    if (n == 0 || n > maxLength) {
        return {};
    }
    const std::string reordered = Reorder(value);
    const std::size_t padded = (n + 1 + blockSize - 1) / blockSize * blockSize;
    std::string block(padded, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const int index = IndexOf(reordered[i]);
        if (index < 0) {
            return {};
        }
        for (int bit = 0; bit < 6; ++bit) {
            if ((index >> bit) & 1) {
                const std::size_t position = 6 * i + static_cast<std::size_t>(bit);
                block[position / 8] = static_cast<char>(block[position / 8] | (1 << (position % 8)));
            }
        }
    }
    block[PackedSize(n)] = static_cast<char>(n);
    std::string cipher;
    if (!Crypt(MBEDTLS_AES_ENCRYPT, mKey.data(), mVector.data(), block, cipher)) {
        return {};
    }
    std::string text = support::Base64::encode(cipher);
    const std::size_t cut = text.find_first_of("=\n");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

std::string BridgeKeyCipher::DecipherText(const std::string& stored) const {
    if (stored.empty()) {
        return {};
    }
    std::string text = stored;
    while (text.size() % 4 != 0) {
        text += '=';
    }
    const std::string cipher = support::Base64::decode(text);
    std::string plain;
    if (!Crypt(MBEDTLS_AES_DECRYPT, mKey.data(), mVector.data(), cipher, plain)) {
        return {};
    }
    std::size_t last = plain.size();
    while (last > 0 && plain[last - 1] == '\0') {
        --last;
    }
    if (last == 0) {
        return {};
    }
    const std::size_t lengthIndex = last - 1;
    const std::size_t n = static_cast<unsigned char>(plain[lengthIndex]);
    if (PackedSize(n) != lengthIndex) {
        return {};
    }
    std::string unpacked(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        int index = 0;
        for (int bit = 0; bit < 6; ++bit) {
            const std::size_t position = 6 * i + static_cast<std::size_t>(bit);
            if ((static_cast<unsigned char>(plain[position / 8]) >> (position % 8)) & 1) {
                index |= 1 << bit;
            }
        }
        unpacked[i] = alphabet[index];
    }
    return Restore(unpacked);
}

}  // namespace Qir

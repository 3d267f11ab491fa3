#include "support/helpers/AES256.h"

#include "support/helpers/MbedTlsCompat.h"
#include "support/log/Log.h"

namespace support::AES256 {

namespace {
constexpr std::size_t key_size = 32;
constexpr std::size_t block_size = 16;

void log_error(const char* message) {
    log::Log::instance << log::Component::Support << log::Level::Error << message << log::endl;
}

const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

// Runs every block of `data` from `offset` to its end through the cipher, in place.
void run_blocks(const std::string& key, std::string& data, std::size_t offset, int mode) {
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    if (mode == MBEDTLS_AES_ENCRYPT) {
        mbedtls_aes_setkey_enc(&context, bytes(key), key_size * 8);
    } else {
        mbedtls_aes_setkey_dec(&context, bytes(key), key_size * 8);
    }
    for (; offset + block_size <= data.size(); offset += block_size) {
        mbedtls_aes_crypt_ecb(&context, mode, bytes(data) + offset, bytes(data) + offset);
    }
    mbedtls_aes_free(&context);
}
}  // namespace

std::string encrypt(const std::string& key, const std::string& plaintext) {
    if (key.size() != key_size) {
        log_error("AES256::encrypt - invalid key size");
        return {};
    }
    if (plaintext.empty()) {
        return std::string(1, '\0');
    }
    const std::size_t remainder = plaintext.size() % block_size;
    const std::size_t pad_count = remainder == 0 ? 0 : block_size - remainder;
    std::string result;
    result.reserve(1 + plaintext.size() + pad_count);
    result.push_back(static_cast<char>(pad_count));
    result.append(plaintext).append(pad_count, '\0');
    run_blocks(key, result, 1, MBEDTLS_AES_ENCRYPT);
    return result;
}

std::string decrypt(const std::string& key, const std::string& ciphertext) {
    if (key.size() != key_size) {
        log_error("AES256::decrypt - invalid key size");
        return {};
    }
    if (ciphertext.size() % block_size != 1) {
        log_error("AES256::decrypt - cyphertext legth not a multiple of the block size");
        return {};
    }
    const auto pad_count = static_cast<unsigned char>(ciphertext[0]);
    if (pad_count >= block_size || (ciphertext.size() == 1 && pad_count != 0)) {
        log_error("AES256::decrypt - invalid padding");
        return {};
    }
    std::string plaintext = ciphertext.substr(1);
    run_blocks(key, plaintext, 0, MBEDTLS_AES_DECRYPT);
    plaintext.resize(plaintext.size() - pad_count);
    return plaintext;
}

}  // namespace support::AES256

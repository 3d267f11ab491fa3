#include "Source/Config/SecureConfiguration.h"

#include <mbedtls/aes.h>

#include "Source/Config/ConfigPlatform.h"

namespace Corvane::Config {

using namespace Core::Config;

namespace {

constexpr size_t kBlock = 16;

size_t PaddedLength(size_t length) {
    return (length + kBlock - 1) / kBlock * kBlock;
}

}  // namespace

SecureConfiguration::SecureConfiguration(const std::string& fileName, const SecureFileKey& key)
    : SecureConfiguration(fileName, key, Platform::AppDataFolder()) {}

SecureConfiguration::SecureConfiguration(const std::string& fileName, const SecureFileKey& key,
                                         const std::string& dataFolder)
    : Configuration(WithoutChildren{}, fileName, "", false, dataFolder), mKey(key) {
    SetFileMode(0600);
    AddScalar<std::string>("AnalyticsId3", "");
}

void SecureConfiguration::Save(bool force) {
    const bool pendingChange = ConfigurationChanged;
    Configuration::Save(force);
    ConfigurationChanged = pendingChange;
}

std::vector<char> SecureConfiguration::ReadFile(const std::string& path) {
    std::vector<char> cipher = Configuration::ReadFile(path);
    if (cipher.empty()) {
        return cipher;
    }
    return Decrypt(mKey, std::move(cipher));
}

bool SecureConfiguration::WriteFile(const char* text, size_t length, const std::string& path) {
    const std::vector<char> cipher = Encrypt(mKey, text, length);
    return Configuration::WriteFile(cipher.data(), cipher.size(), path);
}

std::vector<char> SecureConfiguration::Encrypt(const SecureFileKey& key, const char* text, size_t length) {
    std::vector<unsigned char> plain(PaddedLength(length), 0);
    std::copy(text, text + length, plain.begin());
    std::vector<char> cipher(plain.size(), 0);
    auto iv = key.iv;
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    mbedtls_aes_setkey_enc(&context, key.key.data(), 256);
    mbedtls_aes_crypt_cbc(&context, MBEDTLS_AES_ENCRYPT, plain.size(), iv.data(), plain.data(),
                          reinterpret_cast<unsigned char*>(cipher.data()));
    mbedtls_aes_free(&context);
    return cipher;
}

std::vector<char> SecureConfiguration::Decrypt(const SecureFileKey& key, std::vector<char> cipher) {
    // A file cut short of a whole block is zero-extended; its last block then decrypts to noise.
    cipher.resize(PaddedLength(cipher.size()), 0);
    std::vector<char> plain(cipher.size(), 0);
    auto iv = key.iv;
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    mbedtls_aes_setkey_dec(&context, key.key.data(), 256);
    mbedtls_aes_crypt_cbc(&context, MBEDTLS_AES_DECRYPT, cipher.size(), iv.data(),
                          reinterpret_cast<const unsigned char*>(cipher.data()),
                          reinterpret_cast<unsigned char*>(plain.data()));
    mbedtls_aes_free(&context);
    return plain;
}

std::shared_ptr<SecureConfiguration> CreateSecureConfiguration() {
    return std::make_shared<SecureConfiguration>("save.dat", SecureFileKey::Default());
}

}  // namespace Corvane::Config

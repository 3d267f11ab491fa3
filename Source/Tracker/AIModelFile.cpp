#include "Source/Tracker/AIModelFile.h"

#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"

#include <mbedtls/aes.h>
#include <mbedtls/platform_util.h>

#include <fstream>

namespace Corvane {

std::string AIModelFile::GetDefaultModelPath() {
    return Util::GetResourceFolder() + "/model";
}

AIModelFile::Bytes AIModelFile::ReadFile(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    const std::string filePath = Util::RemoveFileUrlPrefix(path);
    std::ifstream file(filePath, std::ios::binary | std::ios::ate);
    if (!file) {
        Util::Log("[AIContentTracker.ReadFile] Unable to open file %s\n", filePath.c_str());
        return nullptr;
    }
    const std::streamoff size = file.tellg();
    if (size < 1) {
        Util::Log("[AIContentTracker.ReadFile] Unable to get file size %s\n", filePath.c_str());
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes->data()), size)) {
        Util::Log("[AIContentTracker.ReadFile] Unable to open file %s\n", filePath.c_str());
        return nullptr;
    }
    return bytes;
}

AIModelFile::Bytes AIModelFile::DecryptModel(const std::vector<uint8_t>& enciphered, const AIModelSettings& settings) {
    if (enciphered.empty() || enciphered.size() % 16 != 0 || settings.plainLength > enciphered.size()) {
        return nullptr;
    }
    auto plain = std::make_shared<std::vector<uint8_t>>(enciphered.size());
    // Local copies: the CBC call advances the IV, and both are wiped after use.
    std::array<uint8_t, 32> key = settings.key;
    std::array<uint8_t, 16> iv = settings.iv;
    mbedtls_aes_context context;
    mbedtls_aes_init(&context);
    int result = mbedtls_aes_setkey_dec(&context, key.data(), 256);
    if (result == 0) {
        result = mbedtls_aes_crypt_cbc(&context, MBEDTLS_AES_DECRYPT, enciphered.size(), iv.data(), enciphered.data(),
                                       plain->data());
    }
    mbedtls_aes_free(&context);
    mbedtls_platform_zeroize(key.data(), key.size());
    mbedtls_platform_zeroize(iv.data(), iv.size());
    if (result != 0) {
        mbedtls_platform_zeroize(plain->data(), plain->size());
        return nullptr;
    }
    if (settings.plainLength != 0) {
        plain->resize(static_cast<std::size_t>(settings.plainLength));
    }
    return plain;
}

}  // namespace Corvane

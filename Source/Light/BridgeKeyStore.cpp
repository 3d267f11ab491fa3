#include "Source/Light/BridgeKeyStore.h"

#include "Source/Platform/Log.h"
#include "qirstream/model/BridgeFile.h"
#include "support/helpers/DamagedFile.h"
#include "support/helpers/Digest.h"

#include <sys/random.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace Qir {
namespace {

constexpr std::size_t wordCount = 9;

bool RandomWords(BridgeKeyCipher::KeyWords& words) {
    std::size_t filled = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(words.data());
    const std::size_t total = sizeof(uint32_t) * wordCount;
    while (filled < total) {
        const ssize_t got = getrandom(bytes + filled, total - filled, 0);
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<BridgeKeyCipher::KeyWords> Parse(const std::string& text) {
    BridgeKeyCipher::KeyWords words{};
    if (text.size() < 8 * wordCount) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < wordCount; ++i) {
        const std::string digits = text.substr(8 * i, 8);
        if (digits.find_first_not_of("0123456789abcdef") != std::string::npos) {
            return std::nullopt;
        }
        words[i] = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    }
    return words;
}

std::string Format(const BridgeKeyCipher::KeyWords& words) {
    std::string text;
    char digits[9];
    for (uint32_t word : words) {
        std::snprintf(digits, sizeof digits, "%08x", word);
        text += digits;
    }
    return text + "\n";
}

// A key file that cannot be used is kept aside, never overwritten, and so is the file enciphered
// with it (before a new key is written); false when the key cannot be moved.
bool KeepDamagedKey(const std::string& path, const std::string& encipheredFile, const char* problem) {
    const std::string kept = support::keep_damaged_file(path);
    if (kept.empty()) {
        Util::Log("[BridgeKeyStore] %s %s and cannot be kept aside\n", path.c_str(), problem);
        return false;
    }
    Util::Log("[BridgeKeyStore] %s %s; kept as %s, a new key is made\n", path.c_str(), problem, kept.c_str());
    std::error_code error;
    if (!encipheredFile.empty() &&
        std::filesystem::symlink_status(encipheredFile, error).type() != std::filesystem::file_type::not_found) {
        const std::string keptFile = support::keep_damaged_file(encipheredFile);
        if (keptFile.empty()) {
            Util::Log("[BridgeKeyStore] %s was enciphered with that key and cannot be kept aside\n",
                      encipheredFile.c_str());
        } else {
            Util::Log("[BridgeKeyStore] %s was enciphered with that key; kept as %s\n", encipheredFile.c_str(),
                      keptFile.c_str());
        }
    }
    return true;
}

}  // namespace

std::optional<BridgeKeyCipher::KeyWords> BridgeKeyStore::LoadOrCreate(const std::string& path,
                                                                      const std::string& encipheredFile) {
    std::string text;
    switch (qirstream::BridgeFile::ReadText(path, text)) {
    case qirstream::BridgeFile::LoadResult::Loaded:
        if (const auto words = Parse(text)) {
            return words;
        }
        if (!KeepDamagedKey(path, encipheredFile, "holds no key")) {
            return std::nullopt;
        }
        break;
    case qirstream::BridgeFile::LoadResult::Missing:
        break;
    case qirstream::BridgeFile::LoadResult::TooLarge:
        if (!KeepDamagedKey(path, encipheredFile, "is far too large to hold a key")) {
            return std::nullopt;
        }
        break;
    default:
        if (!KeepDamagedKey(path, encipheredFile, "cannot be read")) {
            return std::nullopt;
        }
        break;
    }
    // A new key: what bridge.json holds under the old one loads without keys, and the next pairing
    // is stored under this one.
    BridgeKeyCipher::KeyWords words{};
    if (!RandomWords(words) || !qirstream::BridgeFile::WriteText(path, Format(words))) {
        return std::nullopt;
    }
    return words;
}

std::string BridgeKeyStore::KeyPathFor(const std::string& bridgeFilePath) {
    const std::size_t slash = bridgeFilePath.rfind('/');
    return slash == std::string::npos ? std::string(FileName) : bridgeFilePath.substr(0, slash + 1) + FileName;
}

std::string BridgeKeyStore::StorageKeyText(const BridgeKeyCipher::KeyWords& words) {
    const std::string digest = support::sha256(Format(words), true);
    return digest.substr(0, 14);
}

}  // namespace Qir

#pragma once

#include "qirstream/bridge/IBridgeStorageAccessor.h"

#include <memory>
#include <string>

namespace support {
class JSONNode;
}

namespace qirstream {

class AppSettings;
class BridgeSettings;

// Keeps the known bridges in one file: the formatted JSON text, or, when the application set a
// storage key, that text enciphered with AES-256 under SHA-256(key prefix + storage key + NUL).
//
// The file is replaced atomically (temporary file, then rename) with mode 0600, and a failed
// write is reported. An empty file holds no bridges. A file that cannot be deciphered, is not a
// stored list of bridges (an object whose "Bridges" is an array) or is larger than
// BridgeFile::MaximumFileLength is never overwritten: the first Load or Save that finds it renames it aside
// (DamagedFileName, "bridge.json.bad", or with ".1", ".2", ... when that name is taken), logs
// one line, and Load reports OPERATION_FAILED_DAMAGED_DATA_KEPT.
class BridgeFileStorageAccessor : public IBridgeStorageAccessor {
public:
    static const char* const DefaultKeyPrefix; // "QZV_MORTEL_KIPA_"

    BridgeFileStorageAccessor(const std::string& fileName, std::shared_ptr<AppSettings> appSettings,
                              std::shared_ptr<BridgeSettings> bridgeSettings,
                              const std::string& keyPrefix = DefaultKeyPrefix);

    void Load(LoadCallback callback) override;
    void Save(std::shared_ptr<QirStreamData> data, SaveCallback callback) override;

    // Where a damaged file of this accessor is kept (the first free name).
    std::string DamagedFileName() const;

private:
    std::string GetEncryptionKey() const;
    std::string Encrypt(const std::string& text, const std::string& key) const;
    std::string Decrypt(const std::string& bytes, const std::string& key) const;
    enum class Content { Missing, Unreadable, Empty, Document, Damaged };
    Content Read(support::JSONNode& document) const;
    bool KeepDamagedFile() const;

    std::string FileName;
    std::shared_ptr<AppSettings> Settings;
    std::shared_ptr<BridgeSettings> BridgeSettingsPtr;
    std::string KeyPrefix;
};

} // namespace qirstream

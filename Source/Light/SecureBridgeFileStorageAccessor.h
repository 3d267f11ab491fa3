#pragma once

#include "Source/Light/BridgeKeyCipher.h"
#include "qirstream/bridge/IBridgeStorageAccessor.h"

#include <memory>
#include <optional>
#include <string>

namespace support {
class JSONNode;
}

namespace qirstream {
class AppSettings;
class BridgeSettings;
}  // namespace qirstream

namespace Qir {

// Keeps the SDK's known bridges in bridge.json as the SDK serialises them, with every bridge's
// "User" and "ClientKey" enciphered (BridgeKeyCipher) under the installation's key
// (BridgeKeyStore). The file is replaced atomically with mode 0600; a failed write is reported
// and leaves the old file as it was. A file that cannot be read, is not a stored list of bridges
// or is far too large is never taken for "no known bridges" and saved over: it is kept aside
// (support::keep_damaged_file) with a log line saying why, and Load reports
// OPERATION_FAILED_DAMAGED_DATA_KEPT, which the connection flow shows to the user.
class SecureBridgeFileStorageAccessor : public qirstream::IBridgeStorageAccessor {
public:
    // The factory the light API installs in the SDK; the application settings are not used.
    static std::unique_ptr<qirstream::IBridgeStorageAccessor> Create(
        const std::string& fileName, std::shared_ptr<qirstream::AppSettings> appSettings,
        std::shared_ptr<qirstream::BridgeSettings> bridgeSettings);

    SecureBridgeFileStorageAccessor(std::string fileName, std::shared_ptr<qirstream::BridgeSettings> bridgeSettings);

    void Load(LoadCallback callback) override;
    void Save(std::shared_ptr<qirstream::QirStreamData> data, SaveCallback callback) override;

private:
    enum class Content { Missing, Empty, Document, Damaged };
    // What the file holds; `problem` says why it is damaged.
    Content Read(support::JSONNode& document, std::string& problem) const;
    bool KeepDamagedFile(const std::string& problem) const;
    std::optional<BridgeKeyCipher> Cipher() const;

    std::string mFileName;
    std::shared_ptr<qirstream::BridgeSettings> mBridgeSettings;
};

}  // namespace Qir

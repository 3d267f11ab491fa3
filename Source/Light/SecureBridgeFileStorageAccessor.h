#pragma once

#include "Source/Light/BridgeKeyCipher.h"
#include "qirstream/bridge/IBridgeStorageAccessor.h"

#include <memory>
#include <optional>
#include <string>

namespace qirstream {
class AppSettings;
class BridgeSettings;
}  // namespace qirstream

namespace Qir {

// Keeps the SDK's known bridges in bridge.json as the SDK serialises them, with every bridge's
// "User" and "ClientKey" enciphered (BridgeKeyCipher) under the installation's key
// (BridgeKeyStore). The file is replaced atomically with mode 0600; a failed write is reported
// and leaves the old file as it was.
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
    std::optional<BridgeKeyCipher> Cipher() const;

    std::string fileName;
    std::shared_ptr<qirstream::BridgeSettings> bridgeSettings;
};

}  // namespace Qir

#include "qirstream/bridge/BridgeFileStorageAccessor.h"

#include "qirstream/facade/AppSettings.h"
#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/AES256.h"
#include "support/helpers/Digest.h"
#include "support/json/JSONReader.h"

namespace qirstream {

const char* const BridgeFileStorageAccessor::DefaultKeyPrefix = "QZV_MORTEL_KIPA_";

BridgeFileStorageAccessor::BridgeFileStorageAccessor(const std::string& fileName,
                                                     std::shared_ptr<AppSettings> appSettings,
                                                     std::shared_ptr<BridgeSettings> bridgeSettings,
                                                     const std::string& keyPrefix)
    : FileName(fileName),
      Settings(std::move(appSettings)),
      BridgeSettingsPtr(std::move(bridgeSettings)),
      KeyPrefix(keyPrefix) {}

std::string BridgeFileStorageAccessor::GetEncryptionKey() const {
    if (!Settings || Settings->GetStorageEncryptionKey().empty()) {
        return {};
    }
    std::string material = KeyPrefix + Settings->GetStorageEncryptionKey();
    material.push_back('\0');
    return support::sha256(material, false);
}

std::string BridgeFileStorageAccessor::Encrypt(const std::string& text, const std::string& key) const {
    return key.empty() ? text : support::AES256::encrypt(key, text);
}

std::string BridgeFileStorageAccessor::Decrypt(const std::string& bytes, const std::string& key) const {
    return key.empty() ? bytes : support::AES256::decrypt(key, bytes);
}

void BridgeFileStorageAccessor::Load(LoadCallback callback) {
    auto data = std::make_shared<QirStreamData>(BridgeSettingsPtr);
    std::string bytes;
    if (BridgeFile::ReadText(FileName, bytes) != BridgeFile::LoadResult::Loaded) {
        callback(OPERATION_FAILED, data);
        return;
    }
    const std::string text = Decrypt(bytes, GetEncryptionKey());
    // Text that deciphered wrongly or is damaged is not a document: report it, keep the file.
    const support::JSONParseResult parsed = support::JSONReader::parse(text);
    if (!parsed.ok || !parsed.node.is_object()) {
        callback(OPERATION_FAILED, data);
        return;
    }
    data->Deserialize(&parsed.node);
    callback(OPERATION_SUCCESS, data);
}

void BridgeFileStorageAccessor::Save(std::shared_ptr<QirStreamData> data, SaveCallback callback) {
    if (!data) {
        callback(OPERATION_FAILED);
        return;
    }
    const std::string text = data->SerializeToString();
    const std::string stored = Encrypt(text, GetEncryptionKey());
    if (!text.empty() && stored.empty()) {
        callback(OPERATION_FAILED);
        return;
    }
    callback(BridgeFile::WriteText(FileName, stored) ? OPERATION_SUCCESS : OPERATION_FAILED);
}

}  // namespace qirstream

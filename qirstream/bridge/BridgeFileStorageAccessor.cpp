#include "qirstream/bridge/BridgeFileStorageAccessor.h"

#include "qirstream/model/AppSettings.h"
#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/AES256.h"
#include "support/helpers/DamagedFile.h"
#include "support/helpers/Digest.h"
#include "support/json/JSONNode.h"
#include "support/log/Log.h"

namespace qirstream {

using support::log::Component;
using support::log::Level;

const char* const BridgeFileStorageAccessor::DefaultKeyPrefix = "QZV_MORTEL_KIPA_";

BridgeFileStorageAccessor::BridgeFileStorageAccessor(const std::string& fileName,
                                                     std::shared_ptr<AppSettings> appSettings,
                                                     std::shared_ptr<BridgeSettings> bridgeSettings,
                                                     const std::string& keyPrefix)
    : FileName(fileName)
    , Settings(std::move(appSettings))
    , BridgeSettingsPtr(std::move(bridgeSettings))
    , KeyPrefix(keyPrefix)
{
}

std::string BridgeFileStorageAccessor::GetEncryptionKey() const
{
    if (!Settings || Settings->GetStorageEncryptionKey().empty()) {
        return {};
    }
    std::string material = KeyPrefix + Settings->GetStorageEncryptionKey();
    material.push_back('\0');
    return support::sha256(material, false);
}

std::string BridgeFileStorageAccessor::Encrypt(const std::string& text, const std::string& key) const
{
    return key.empty() ? text : support::AES256::encrypt(key, text);
}

std::string BridgeFileStorageAccessor::Decrypt(const std::string& bytes, const std::string& key) const
{
    return key.empty() ? bytes : support::AES256::decrypt(key, bytes);
}

BridgeFileStorageAccessor::Content BridgeFileStorageAccessor::Read(support::JSONNode& document) const
{
    std::string bytes;
    switch (BridgeFile::ReadText(FileName, bytes)) {
    case BridgeFile::LoadResult::Missing:
        return Content::Missing;
    case BridgeFile::LoadResult::Loaded:
        break;
    case BridgeFile::LoadResult::TooLarge:
        return Content::Damaged;
    default:
        return Content::Unreadable;
    }
    if (bytes.empty()) {
        return Content::Empty;
    }
    // Text that deciphered wrongly or is damaged is not a document.
    return BridgeFile::ParseDocument(Decrypt(bytes, GetEncryptionKey()), document) ? Content::Document
                                                                                    : Content::Damaged;
}

std::string BridgeFileStorageAccessor::DamagedFileName() const
{
    return support::damaged_file_name(FileName);
}

bool BridgeFileStorageAccessor::KeepDamagedFile() const
{
    const std::string kept = support::keep_damaged_file(FileName);
    auto& log = support::log::Log::instance;
    if (kept.empty()) {
        log << Component::Core << Level::Error << "BridgeFileStorageAccessor: " << FileName
            << " cannot be read and cannot be kept aside; it is left as it is" << support::log::endl;
        return false;
    }
    log << Component::Core << Level::Error << "BridgeFileStorageAccessor: " << FileName << " cannot be read; kept as "
        << kept << support::log::endl;
    return true;
}

void BridgeFileStorageAccessor::Load(LoadCallback callback)
{
    auto data = std::make_shared<QirStreamData>(BridgeSettingsPtr);
    support::JSONNode document;
    switch (Read(document)) {
    case Content::Document:
        data->Deserialize(&document);
        callback(OPERATION_SUCCESS, data);
        return;
    case Content::Empty:
        data->SetBridges(std::make_shared<BridgeList>());
        callback(OPERATION_SUCCESS, data);
        return;
    case Content::Damaged:
        callback(KeepDamagedFile() ? OPERATION_FAILED_DAMAGED_DATA_KEPT : OPERATION_FAILED, data);
        return;
    default:
        callback(OPERATION_FAILED, data);
        return;
    }
}

void BridgeFileStorageAccessor::Save(std::shared_ptr<QirStreamData> data, SaveCallback callback)
{
    if (!data) {
        callback(OPERATION_FAILED);
        return;
    }
    // Saving without a load first (or after the file was damaged since) must not destroy it.
    support::JSONNode document;
    const Content existing = Read(document);
    if (existing == Content::Unreadable || (existing == Content::Damaged && !KeepDamagedFile())) {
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

} // namespace qirstream

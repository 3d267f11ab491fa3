#include "Source/Light/SecureBridgeFileStorageAccessor.h"

#include "Source/Light/BridgeKeyStore.h"
#include "Source/Platform/Log.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/QirStreamData.h"
#include "support/helpers/DamagedFile.h"
#include "support/json/JSONNode.h"
#include "support/json/JSONWriter.h"

#include <utility>

namespace Qir {

std::unique_ptr<qirstream::IBridgeStorageAccessor> SecureBridgeFileStorageAccessor::Create(
    const std::string& fileName, std::shared_ptr<qirstream::AppSettings> /*appSettings*/,
    std::shared_ptr<qirstream::BridgeSettings> bridgeSettings) {
    return std::make_unique<SecureBridgeFileStorageAccessor>(fileName, std::move(bridgeSettings));
}

SecureBridgeFileStorageAccessor::SecureBridgeFileStorageAccessor(std::string name,
                                                                 std::shared_ptr<qirstream::BridgeSettings> settings)
    : mFileName(std::move(name)), mBridgeSettings(std::move(settings)) {}

std::optional<BridgeKeyCipher> SecureBridgeFileStorageAccessor::Cipher() const {
    const auto words = BridgeKeyStore::LoadOrCreate(BridgeKeyStore::KeyPathFor(mFileName), mFileName);
    if (!words) {
        return std::nullopt;
    }
    return BridgeKeyCipher(*words);
}

SecureBridgeFileStorageAccessor::Content SecureBridgeFileStorageAccessor::Read(support::JSONNode& document,
                                                                               std::string& problem) const {
    std::string text;
    switch (qirstream::BridgeFile::ReadText(mFileName, text)) {
    case qirstream::BridgeFile::LoadResult::Missing:
        return Content::Missing;
    case qirstream::BridgeFile::LoadResult::TooLarge:
        problem = "is larger than " + std::to_string(qirstream::BridgeFile::MaximumFileLength) + " bytes";
        return Content::Damaged;
    case qirstream::BridgeFile::LoadResult::Loaded:
        break;
    default:
        problem = "cannot be read";
        return Content::Damaged;
    }
    if (text.empty()) {
        return Content::Empty;
    }
    if (!qirstream::BridgeFile::ParseDocument(text, document)) {
        problem = "is not a list of bridges";
        return Content::Damaged;
    }
    return Content::Document;
}

bool SecureBridgeFileStorageAccessor::KeepDamagedFile(const std::string& problem) const {
    const std::string kept = support::keep_damaged_file(mFileName);
    if (kept.empty()) {
        Util::Log("[SecureBridgeFileStorageAccessor] %s %s and cannot be kept aside\n", mFileName.c_str(),
                  problem.c_str());
        return false;
    }
    Util::Log("[SecureBridgeFileStorageAccessor] %s %s; kept as %s\n", mFileName.c_str(), problem.c_str(),
              kept.c_str());
    return true;
}

void SecureBridgeFileStorageAccessor::Load(LoadCallback callback) {
    auto data = std::make_shared<qirstream::QirStreamData>(mBridgeSettings);
    support::JSONNode document;
    std::string problem;
    switch (Read(document, problem)) {
    case Content::Missing:
        callback(qirstream::OPERATION_FAILED, data);
        return;
    case Content::Empty:
        data->SetBridges(std::make_shared<qirstream::BridgeList>());
        callback(qirstream::OPERATION_SUCCESS, data);
        return;
    case Content::Damaged:
        callback(KeepDamagedFile(problem) ? qirstream::OPERATION_FAILED_DAMAGED_DATA_KEPT : qirstream::OPERATION_FAILED,
                 data);
        return;
    case Content::Document:
        break;
    }
    data->Deserialize(&document);
    const auto cipher = Cipher();
    if (const auto& bridges = data->GetBridges()) {
        for (const auto& bridge : *bridges) {
            if (!bridge) {
                continue;
            }
            bridge->SetUser(cipher ? cipher->DecipherText(bridge->GetUser()) : std::string());
            bridge->SetClientKey(cipher ? cipher->DecipherText(bridge->GetClientKey()) : std::string());
        }
    }
    callback(qirstream::OPERATION_SUCCESS, data);
}

void SecureBridgeFileStorageAccessor::Save(std::shared_ptr<qirstream::QirStreamData> data, SaveCallback callback) {
    // Saving without a load first (or after the file was damaged since) must not destroy it.
    support::JSONNode existing;
    std::string problem;
    if (Read(existing, problem) == Content::Damaged && !KeepDamagedFile(problem)) {
        callback(qirstream::OPERATION_FAILED);
        return;
    }
    const auto cipher = Cipher();
    if (!data || !cipher) {
        callback(qirstream::OPERATION_FAILED);
        return;
    }
    support::JSONNode root = support::JSONNode::make_object();
    data->Serialize(&root);
    if (support::JSONNode* bridges = root.find(qirstream::QirStreamData::BridgesKey)) {
        for (support::JSONNode& bridge : *bridges) {
            for (const char* key : {qirstream::Bridge::UserKey, qirstream::Bridge::ClientKeyKey}) {
                if (support::JSONNode* value = bridge.find(key)) {
                    value->set_string(cipher->EncipherText(value->as_string()));
                }
            }
        }
    }
    // The layout and number form of the bridge file, as the SDK's own writer makes it.
    const std::string text = support::JSONWriter::write_formatted(root, support::NumberForm::SixDecimals);
    const bool written = qirstream::BridgeFile::WriteText(mFileName, text);
    callback(written ? qirstream::OPERATION_SUCCESS : qirstream::OPERATION_FAILED);
}

}  // namespace Qir

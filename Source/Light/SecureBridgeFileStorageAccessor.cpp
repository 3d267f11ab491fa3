#include "Source/Light/SecureBridgeFileStorageAccessor.h"

#include "Source/Light/BridgeKeyStore.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeFile.h"
#include "qirstream/model/QirStreamData.h"
#include "support/json/JSONNode.h"

#include <utility>

namespace Qir {

std::unique_ptr<qirstream::IBridgeStorageAccessor> SecureBridgeFileStorageAccessor::Create(
    const std::string& fileName, std::shared_ptr<qirstream::AppSettings> /*appSettings*/,
    std::shared_ptr<qirstream::BridgeSettings> bridgeSettings) {
    return std::make_unique<SecureBridgeFileStorageAccessor>(fileName, std::move(bridgeSettings));
}

SecureBridgeFileStorageAccessor::SecureBridgeFileStorageAccessor(std::string name,
                                                                 std::shared_ptr<qirstream::BridgeSettings> settings)
    : fileName(std::move(name)), bridgeSettings(std::move(settings)) {}

std::optional<BridgeKeyCipher> SecureBridgeFileStorageAccessor::Cipher() const {
    const auto words = BridgeKeyStore::LoadOrCreate(BridgeKeyStore::KeyPathFor(fileName));
    if (!words) {
        return std::nullopt;
    }
    return BridgeKeyCipher(*words);
}

void SecureBridgeFileStorageAccessor::Load(LoadCallback callback) {
    std::string text;
    if (qirstream::BridgeFile::ReadText(fileName, text) != qirstream::BridgeFile::LoadResult::Loaded) {
        callback(qirstream::OPERATION_FAILED, std::make_shared<qirstream::QirStreamData>(bridgeSettings));
        return;
    }
    auto data = std::make_shared<qirstream::QirStreamData>(bridgeSettings);
    data->DeserializeFromString(text);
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
    const bool written = qirstream::BridgeFile::WriteText(fileName, root.write_formatted());
    callback(written ? qirstream::OPERATION_SUCCESS : qirstream::OPERATION_FAILED);
}

}  // namespace Qir

#pragma once

#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Serializable.h"

#include <memory>

namespace qirstream {

// The known bridges, the last one being the active bridge; the root object
// of the bridge file.
class QirStreamData : public Serializable {
public:
    static const char* const VersionKey;
    static const char* const BridgesKey;

    explicit QirStreamData(std::shared_ptr<BridgeSettings> bridgeSettings);
    ~QirStreamData() override = default;

    int GetVersion() const { return Version; }
    void SetVersion(int version) { Version = version; }
    const BridgeListPtr& GetBridges() const { return Bridges; }
    void SetBridges(const BridgeListPtr& bridges) { Bridges = bridges; }

    void Clear();
    BridgePtr GetActiveBridge();
    void SetActiveBridge(const BridgePtr& bridge);
    bool RemoveBridge(const BridgePtr& bridge);
    void ResetActiveBridge();
    bool UpdateFromSearch(const BridgeListPtr& results);
    bool IsActiveBridgeIn(const BridgeListPtr& bridges);
    bool IsActiveBridgeFactoryNew(const BridgeListPtr& bridges);
    BridgeListPtr GetNewBridgesOfGeneration3(const BridgeListPtr& results);
    BridgeListPtr GetValidBridges() const;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    BridgePtr MakeEmptyBridge() const;
    void EnsureList();

    int Version = 0;
    BridgeListPtr Bridges;
    std::shared_ptr<BridgeSettings> Settings;
};

} // namespace qirstream

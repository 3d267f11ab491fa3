#pragma once

#include "qirstream/retrieval/IResourceHandlerHost.h"
#include "qirstream/retrieval/LightHolderIndex.h"
#include "qirstream/retrieval/LightNodeReader.h"
#include "qirstream/retrieval/ResourceStores.h"

#include <string>
#include <vector>

namespace qirstream {

// The version 2 handlers of devices, zigbee connectivity, the bridge, the
// entertainment services and lights: they keep the resources in the stores
// and carry their changes into the bridge copy of the host.
//
// Elements without a usable "id" are skipped with a warning: the bridge data
// is not trusted to be well formed.
class LightResourceHandlers {
public:
    LightResourceHandlers(ResourceStores& stores, IResourceHandlerHost& host);

    void AddDevice(const support::JSONNode& device);
    void UpdateDevice(const support::JSONNode& device);
    void DeleteDevice(const support::JSONNode& device);
    void AddZigbeeConnectivity(const support::JSONNode& connectivity);
    void UpdateZigbeeConnectivity(const support::JSONNode& connectivity);
    void DeleteZigbeeConnectivity(const support::JSONNode& connectivity);
    void AddBridge(const support::JSONNode& bridge);
    void AddEntertainment(const support::JSONNode& entertainment);
    void DeleteEntertainment(const support::JSONNode& entertainment);
    void AddLight(const support::JSONNode& light);
    void UpdateLight(const support::JSONNode& light);
    void DeleteLight(const support::JSONNode& light);

    // Between the two, light updates leave the on state and brightness of the groups that hold
    // the lights to the end, where each group's is worked out once: a message of many updates
    // costs what it changes, not updates times group sizes.
    void BeginLightUpdates();
    void EndLightUpdates();

private:
    struct LightChange;

    LightChange ApplyToStoredLight(const support::JSONNode& event, support::JSONNode& stored) const;
    void ApplyToLight(const LightChange& change, const support::JSONNode& event, Light& light,
                      bool& colorChanged) const;

    // Works out the state of the groups that light updates touched since the last call.
    void SettleDeferredGroups();
    // On state and brightness of the group from its lights; true when either changed.
    static bool UpdateGroupState(const GroupPtr& group);
    // True for a known id, and for a new one while the type's bound leaves room.
    bool Admit(const ResourceMap& stored, const std::string& id, const std::string& type, std::size_t limit);

    ResourceStores& Stores;
    IResourceHandlerHost& Host;
    LightNodeReader Nodes;
    LightHolderIndex Holders;
    bool Deferring = false;
    std::vector<GroupPtr> DeferredGroups;
};

} // namespace qirstream

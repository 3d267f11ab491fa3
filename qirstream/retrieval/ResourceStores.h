#pragma once

#include "qirstream/retrieval/DeviceStore.h"
#include "qirstream/retrieval/ResourceLimits.h"
#include "support/json/JSONNode.h"

#include <string>
#include <unordered_map>

namespace qirstream {

using ResourceMap = DeviceStore::Map;

// The version 2 resources a retrieval keeps, each as the bridge sent it (and
// as later events changed it), keyed by the resource's "id".
struct ResourceStores {
    ResourceMap lights;
    ResourceMap zigbeeConnectivities;
    DeviceStore devices;
    ResourceMap zones;
    ResourceMap entertainments;
    ResourceMap scenes;
    // The applications registered on the bridge: application key to a record with "name".
    support::JSONNode whitelist = support::JSONNode::make_object();
    support::JSONNode bridgeResource = support::JSONNode::make_object();
    // What was left out for the per-type bounds, until it is logged.
    ResourceLimits limits;
    // The lamps that the scenes of the model hold together.
    std::size_t sceneLamps = 0;

    void Clear()
    {
        lights.clear();
        zigbeeConnectivities.clear();
        devices.Clear();
        zones.clear();
        entertainments.clear();
        scenes.clear();
        whitelist = support::JSONNode::make_object();
        sceneLamps = 0;
    }
};

} // namespace qirstream

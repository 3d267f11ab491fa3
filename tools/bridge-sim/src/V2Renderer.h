#pragma once

#include <string>
#include <vector>

#include "BridgeModel.h"
#include "JsonText.h"
#include "ResourceIds.h"

namespace bridgesim {

// Shows the model as version 2 resources (JSON objects, one text per resource).
class V2Renderer {
public:
    explicit V2Renderer(const BridgeModel& model);

    static const std::vector<std::string>& resourceTypes();
    // Resources of one type in a stable order; false for an unknown type.
    bool resources(const std::string& type, std::vector<std::string>& out) const;
    std::vector<std::string> allResources() const;

    // Application id of the streaming owner of an area, or the empty text.
    std::string streamerId(const Area& area) const;

    // Event payloads (changed members only, with "id", "id_v1" and "type").
    std::string lightUpdate(const Light& light) const;
    std::string areaStatusUpdate(const Area& area) const;
    std::string areaNameUpdate(const Area& area) const;
    std::string groupedLightUpdate(const Zone& zone) const;
    std::string zigbeeUpdate(const Light& light) const;
    std::string zoneUpdate(const Zone& zone, bool members, bool metadata) const;
    std::string sceneUpdate(const Scene& scene, bool actions, bool metadata) const;
    // A "delete" event's payload: "id", "id_v1" and "type" of a resource that is gone.
    std::string removed(const char* type, const std::string& v1Id) const;

    // Whole resources, as a page and an "add" event show them.
    std::string zone(const Zone& zone) const;
    std::string groupedLight(const Zone& zone) const;
    std::string scene(const Scene& scene) const;
    std::string area(const Area& area) const;

    const ResourceIds& ids() const { return ids_; }

private:
    std::string device(const Light& light) const;
    std::string bridgeDevice() const;
    std::string zigbee(const Light& light) const;
    std::string bridgeZigbee() const;
    std::string entertainment(const Light& light) const;
    std::string bridgeEntertainment() const;
    std::string bridge() const;
    std::string light(const Light& light) const;

    void lightState(JsonWriter& w, const Light& light) const;
    void zoneMembers(JsonWriter& w, const Zone& zone) const;
    void sceneActions(JsonWriter& w, const Scene& scene) const;
    void groupedState(JsonWriter& w, const Zone& zone) const;
    void streamStatus(JsonWriter& w, const Area& area) const;
    std::string lightEntertainmentId(const std::string& lightId) const;
    std::string lightDeviceId(const std::string& lightId) const;

    const BridgeModel& model_;
    ResourceIds ids_;
};

}  // namespace bridgesim

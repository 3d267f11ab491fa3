#pragma once

#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/SharedText.h"
#include "qirstream/retrieval/ResourceStores.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace qirstream {

// Turns stored version 2 light resources into model lights and follows the
// links between resources that a light needs (device, services, version 1
// id). Reads the stores, never writes them.
class LightNodeReader {
public:
    explicit LightNodeReader(const ResourceStores& stores);

    // The stored light, valid until the stores change; nullptr (with a warning) when unknown.
    const support::JSONNode* GetLightNodeById(const std::string& id) const;
    LightPtr ParseLight(const support::JSONNode& light) const;

    std::string GetDeviceIdByServiceId(const std::string& serviceId) const;
    std::string GetServiceIdOfDevice(const std::string& deviceId, const std::string& serviceType) const;
    std::string GetLightIdByServiceId(const std::string& serviceId) const;
    std::string GetZigbeeConnectivityIdByServiceId(const std::string& serviceId) const;
    // True when the device lists a service of the type; `out` receives the
    // stored entertainment resource of that service when there is one.
    bool GetEntertainmentNodeOfDevice(const std::string& serviceType, const support::JSONNode& device,
                                      support::JSONNode& out) const;

    // "color"/"xy" of a light resource or gradient point.
    static bool ParseXy(const support::JSONNode& node, double& x, double& y);
    // Appends the colours of "gradient"/"points" at the brightness (percent).
    static bool ParseGradient(const support::JSONNode& node, Colors& colors, int& pointsCapable, double brightness);
    // The text after the last "/" of "id_v1".
    static std::string ParseIdV1(const support::JSONNode& resource);

    // On when a reachable physical light is on; true when OnState changed.
    static bool UpdateGroupOnState(const GroupPtr& group);
    // The first light of the list with the id; empty when there is none (or no list).
    static LightPtr FirstLightWithId(const LightListPtr& lights, const std::string& id);
    // Mean brightness of the reachable physical lights; true when it moved by
    // more than 0.1 percentage points.
    static bool UpdateGroupBrightness(const GroupPtr& group);

private:
    struct LampTexts {
        SharedText model;
        SharedText archetype;
        SharedText idV1;
    };

    std::string GetModelOfLight(const std::string& lightId) const;
    bool IsLightReachable(const std::string& lightId) const;
    // The lamp's texts as last read, one copy shared by every light made of the lamp while they
    // stay the same: a lamp is named by many zones, scenes and areas.
    LampTexts ShareTexts(const std::string& lightId, const std::string& model, const std::string& archetype,
                         const std::string& idV1) const;

    const ResourceStores& Stores;
    mutable std::mutex TextsMutex;
    mutable std::unordered_map<std::string, LampTexts> Texts;
};

} // namespace qirstream

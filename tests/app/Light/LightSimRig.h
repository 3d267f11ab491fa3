#pragma once

#include "Source/Light/QirGroupLightController.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/bridge/BridgeSimSupport.h"
#include "qirstream/model/Zone.h"
#include "support/json/JSONNode.h"

#include <memory>
#include <string>
#include <vector>

namespace Qir::test {

using corvane::test::LoggedRequest;
using corvane::test::SimBridge;

// A version 2 bridge record for the simulator's "one-area.json" bridge, with its model filled as
// the SDK would fill it: the entertainment area "area" over the three lights and the zone
// "Living room" with its grouped light, all under the simulator's own version 2 ids.
struct SimModel {
    std::shared_ptr<qirstream::Bridge> bridge;
    std::vector<std::string> lightIds;
    qirstream::GroupPtr area;
    qirstream::ZonePtr zone;
};

inline std::shared_ptr<qirstream::IBridgeHttpClient> MakeBridgeHttpClient() {
    return std::make_shared<qirstream::BridgeHttpClient>(std::make_shared<qirstream::HttpClient>());
}

// The simulator's version 2 resources of one type.
inline support::JSONNode FetchResources(const std::shared_ptr<qirstream::Bridge>& bridge, const std::string& type) {
    const auto info = MakeBridgeHttpClient()->ExecuteHttpRequest(bridge, "GET", bridge->GetApiUrl(true, false) + "/" + type,
                                                                 "", false, {});
    return info ? support::JSONNode::parse(info->GetResponse()).get("data") : support::JSONNode();
}

inline qirstream::LightListPtr MakeLights(const std::vector<std::string>& ids, double brightness = 50.0) {
    auto lights = std::make_shared<qirstream::LightList>();
    double x = -0.5;
    for (const auto& id : ids) {
        auto light = std::make_shared<qirstream::Light>();
        light->SetId(id);
        light->SetName("lamp " + id);
        light->SetBrightness(brightness);
        light->SetPosition(qirstream::Location(x, 0.0, 0.0));
        x += 0.5;
        lights->push_back(light);
    }
    return lights;
}

inline SimModel MakeSimModel(const SimBridge& sim) {
    SimModel model;
    model.bridge = corvane::test::PairedBridge(sim, true);
    model.lightIds = {sim.V2Id("lights", "1"), sim.V2Id("lights", "2"), sim.V2Id("lights", "3")};
    model.area = std::make_shared<qirstream::Group>();
    model.area->SetId("area");
    model.area->SetName("TV area");
    model.area->SetPhysicalLights(MakeLights(model.lightIds));
    model.bridge->SetGroups(std::make_shared<qirstream::GroupList>(qirstream::GroupList{model.area}));
    model.bridge->SetSelectedGroup("area");

    model.zone = std::make_shared<qirstream::Zone>();
    for (const auto& zone : FetchResources(model.bridge, "zone")) {
        model.zone->SetId(zone.get("id").as_string());
        model.zone->SetName(zone.get("metadata").get("name").as_string());
        for (const auto& service : zone.get("services")) {
            if (service.get("rtype").as_string() == "grouped_light") {
                model.zone->SetGroupedLightId(service.get("rid").as_string());
            }
        }
    }
    model.zone->SetPhysicalLights(MakeLights(model.lightIds));
    model.bridge->SetZones(std::make_shared<qirstream::ZoneList>(qirstream::ZoneList{model.zone}));
    model.bridge->SetListsRead(true);
    return model;
}

// The requests the simulator logged whose target starts with the resource root.
inline std::vector<LoggedRequest> ResourceWrites(const SimBridge& sim) {
    std::vector<LoggedRequest> writes;
    for (const auto& request : sim.Requests()) {
        if (request.method != "GET") {
            writes.push_back(request);
        }
    }
    return writes;
}

inline std::string Root() {
    return "/vorn/v2/resource";
}

}  // namespace Qir::test

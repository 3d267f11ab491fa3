// The resources cut down to what the handlers read build the same model as the resources whole:
// a member the handlers read that the shapes leave out shows as a difference. The cut ones come
// with unread members added inside every object, and a second member of every name, which the
// handlers never read (a lookup finds the first): what the stores keep then holds none of them.

#include "RecordingHandlerHost.h"
#include "V2Fixture.h"

#include "qirstream/retrieval/ResourceLimits.h"
#include "qirstream/retrieval/ResourceShape.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qirstream {
namespace {

using support::JSONNode;
using test::LoadResources;
using test::RecordingHandlerHost;
using test::V2BridgeResources;

// Events that reach the members the fixture's resources leave out, in the order the retriever
// applies them: (event type, resource).
const char* const Events[] = {
    R"(["add", {"id": "dev-l3", "type": "device", "metadata": {"name": "Play"}, "product_data": {"model_id": "CVLP01"},
        "services": {"a": {"rid": "l3", "rtype": "light"}, "b": {"rid": "zc-3", "rtype": "zigbee_connectivity"},
                     "c": {"rid": "ent-3", "rtype": "entertainment"}}}])",
    R"(["add", {"id": "zc-3", "type": "zigbee_connectivity", "status": "connected"}])",
    R"(["update", {"id": "zc-1", "type": "zigbee_connectivity", "status": "disconnected"}])",
    R"(["update", {"id": "dev-l1", "type": "device", "metadata": {"name": "Desk lamp"}}])",
    R"(["add", {"id": "ent-3", "type": "entertainment", "max_streams": 2}])",
    R"(["add", {"id": "l3", "id_v1": "/lights/3", "type": "light", "metadata": {"name": "Play", "archetype": "bar"},
        "on": {"on": true}, "dimming": {"brightness": 70}, "color": {"xy": {"x": 0.5, "y": 0.4}},
        "dynamics": {"status": "dynamic_palette", "status_values": ["none", "dynamic_palette"]}}])",
    R"(["update", {"id": "l2", "type": "light", "gradient": {"points": [{"color": {"xy": {"x": 0.1, "y": 0.6}}}]}}])",
    R"(["update", {"id": "l1", "type": "light", "dynamics": {"status": "dynamic_palette"}}])",
    R"(["add", {"id": "z2", "id_v1": "/groups/8", "type": "zone", "metadata": {"name": "Shelf", "archetype": "tv"},
        "services": [{"rid": "l3", "rtype": "light"}, {"rid": "l1", "rtype": "light"}],
        "grouped_services": [{"rid": "gl-2", "rtype": "grouped_light"}]}])",
    R"(["update", {"id": "z1", "type": "zone", "metadata": {"archetype": "Computer"},
        "children": [{"rid": "l2", "rtype": "light"}]}])",
    R"(["add", {"id": "ec2", "type": "entertainment_configuration", "name": "Shelf area", "configuration_type": "music",
        "status": "active", "active_streamer": {"rid": "app-9"},
        "stream_proxy": {"mode": "manual", "node": {"rid": "ent-3"}},
        "locations": {"service_locations": [{"service": {"rid": "ent-3"},
            "positions": [{"x": 0.1, "y": 0.2, "z": 0.3}, {"x": 0.9, "y": 0.9, "z": 0.9}]}]},
        "channels": [{"channel_id": 1, "position": {"x": 0.1, "y": 0.2, "z": 0.3},
            "members": [{"service": {"rid": "ent-3"}}, {"service": {"rid": "ent-1"}}]}]}])",
    R"(["update", {"id": "ec1", "type": "entertainment_configuration", "status": "inactive",
        "metadata": {"name": "TV"}}])",
    R"(["add", {"id": "s3", "id_v1": "/scenes/ghi", "type": "scene", "metadata": {"name": "Warm", "image": {"rid": "img-3"}},
        "group": {"rid": "z2", "rtype": "zone"},
        "actions": [{"target": {"rid": "l3", "rtype": "light"},
                     "action": {"on": {"on": true}, "dimming": {"brightness": 30}, "color_temperature": {"mirek": 400}}},
                    {"target": {"rid": "l1", "rtype": "light"},
                     "action": {"dimming": {"brightness": 60},
                                "gradient": {"points": [{"color": {"xy": {"x": 0.3, "y": 0.2}}}], "points_capable": 5}}}],
        "palette": {"color": [{"color": {"xy": {"x": 0.2, "y": 0.2}}}], "brightness": []}}])",
    // Without "group": the zone is the one the store kept for the scene.
    R"(["update", {"id": "s1", "type": "scene", "metadata": {"name": "Calm"}, "palette": {"color": []}}])",
    R"(["add", {"id": "s4", "id_v1": "/scenes/jkl", "type": "scene", "metadata": {"name": "Gone", "image": {"rid": "i"}},
        "group": {"rid": "z2", "rtype": "zone"}, "actions": []}])",
    R"(["delete", {"id": "s4", "type": "scene"}])",
    R"(["delete", {"id": "l2", "type": "light"}])",
};

const char* const JunkName = "junk";

// Adds unread members to every object of the tree, and after them a second member of each name
// that holds junk.
void AddJunk(JSONNode& node) {
    if (!node.is_container()) {
        return;
    }
    for (JSONNode& child : node.children()) {
        AddJunk(child);
    }
    if (!node.is_object()) {
        return;
    }
    std::vector<std::string> names;
    for (const JSONNode& child : node.children()) {
        names.emplace_back(child.name());
    }
    for (const std::string& name : names) {
        JSONNode second = JSONNode::make_object(name);
        second.push_back(JSONNode::make_integer(JunkName, 1));
        node.push_back(std::move(second));
    }
    JSONNode nested = JSONNode::make_object(JunkName);
    for (int member = 0; member < 20; ++member) {
        nested.push_back(JSONNode::make_integer("m" + std::to_string(member), member));
    }
    node.push_back(std::move(nested));
}

// Junk left as an entry of a list written as an object is emptied: its entry is read as one
// without members, as any such entry.
bool HoldsJunk(const JSONNode& node) {
    if (node.name() == JunkName && !(node.is_container() && node.empty())) {
        return true;
    }
    for (const JSONNode& child : node.children()) {
        if (HoldsJunk(child)) {
            return true;
        }
    }
    return false;
}

void DescribeLights(std::ostream& out, const LightListPtr& lights) {
    for (const LightPtr& light : lights ? *lights : LightList()) {
        out << " [" << light->GetId() << " v1 " << light->GetIdV1() << " " << light->GetName() << " model "
            << light->GetModel() << " archetype " << light->GetArchetype() << " reachable " << light->IsReachable() << " on " << light->IsOn()
            << " brightness " << light->GetBrightness() << " dynamic " << light->IsDynamicEnabled() << " colour "
            << light->GetColor().GetR() << "," << light->GetColor().GetG() << "," << light->GetColor().GetB()
            << " gradient " << light->GetGradient().size() << "]";
    }
}

// The model as far as the handlers write it: what the bridge saves, and the live state it does not.
std::string Describe(const Bridge& bridge) {
    std::ostringstream out;
    out << bridge.SerializeToString() << "\nbusy " << bridge.IsBusy() << "\n";
    const GroupListPtr groups = bridge.GetGroups();
    for (const GroupPtr& group : *groups) {
        const GroupProxyNode proxy = group->GetProxyNode();
        out << group->GetId() << " active " << group->IsActive() << " owner " << group->GetOwner() << "/"
            << group->GetOwnerName() << " on " << group->GetOnState() << " brightness " << group->GetBrightnessState()
            << " proxy " << proxy.uri << "/" << proxy.mode << "/" << proxy.name << "/" << proxy.model << "/"
            << proxy.isReachable << " channels";
        const ChannelToPhysicalLightsMapPtr channels = group->GetChannelToPhysicalLightsMap();
        for (const auto& [channel, lights] : *channels) {
            out << " " << channel << ":" << lights.size();
        }
        DescribeLights(out, group->GetPhysicalLights());
        out << "\n";
    }
    const ZoneListPtr zones = bridge.GetZones();
    for (const ZonePtr& zone : *zones) {
        out << zone->GetId() << " grouped light " << zone->GetGroupedLightId();
        DescribeLights(out, zone->GetPhysicalLights());
        for (const ScenePtr& scene : zone->GetScenes() ? *zone->GetScenes() : SceneList()) {
            out << " scene " << scene->GetId() << " dynamic " << scene->IsDynamic() << " image " << scene->GetImage();
            DescribeLights(out, scene->GetLights());
        }
        out << "\n";
    }
    return out.str();
}

// The fixture's resources, then the events, through one set of handlers.
class Handlers {
public:
    // With `cut`, every resource gets junk and is then cut down as the retriever cuts it.
    explicit Handlers(bool cut) : cut(cut) {
        JSONNode resources = JSONNode::parse(V2BridgeResources);
        for (JSONNode& list : resources) {
            for (JSONNode& resource : list) {
                Prepare(resource, std::string(list.name()));
            }
        }
        LoadResources(resources, lights, groups);
        host.feedbackEnabled = true;
        for (const char* text : Events) {
            JSONNode event = JSONNode::parse(text);
            JSONNode resource = event.at(1);
            Prepare(resource, resource.get("type").as_string());
            Apply(event.at(0).as_string(), resource);
        }
    }

    RecordingHandlerHost host;
    ResourceStores stores;

private:
    void Prepare(JSONNode& resource, const std::string& type) {
        if (cut) {
            AddJunk(resource);
            ASSERT_TRUE(stores.limits.Trim(resource, type)) << resource.write();
        }
    }

    void Apply(const std::string& event, const JSONNode& resource) {
        const std::string type = resource.get("type").as_string();
        const bool add = event == "add";
        const bool update = event == "update";
        if (type == "device") {
            add ? lights.AddDevice(resource) : lights.UpdateDevice(resource);
        } else if (type == "zigbee_connectivity") {
            add ? lights.AddZigbeeConnectivity(resource) : lights.UpdateZigbeeConnectivity(resource);
        } else if (type == "entertainment") {
            lights.AddEntertainment(resource);
        } else if (type == "light") {
            add ? lights.AddLight(resource) : update ? lights.UpdateLight(resource) : lights.DeleteLight(resource);
        } else if (type == "zone") {
            add ? groups.AddZone(resource) : groups.UpdateZone(resource);
        } else if (type == "entertainment_configuration") {
            add ? groups.AddEntertainmentConfiguration(resource) : groups.UpdateEntertainmentConfiguration(resource);
        } else if (type == "scene") {
            add ? groups.AddScene(resource) : update ? groups.UpdateScene(resource) : groups.DeleteScene(resource);
        }
    }

    bool cut;
    bool activationOverride = false;
    LightResourceHandlers lights{stores, host};
    GroupResourceHandlers groups{stores, host, activationOverride};
};

TEST(ResourceShapeTest, ResourcesCutToWhatIsReadBuildTheSameModelAndKeepNothingElse) {
    const Handlers whole(false);
    const Handlers cut(true);
    EXPECT_EQ(Describe(*cut.host.bridge), Describe(*whole.host.bridge));
    std::vector<int> wholeReports;
    std::vector<int> cutReports;
    for (const auto& report : whole.host.reports) {
        wholeReports.push_back(report.id);
    }
    for (const auto& report : cut.host.reports) {
        cutReports.push_back(report.id);
    }
    EXPECT_EQ(cutReports, wholeReports);
    // The events reached what they were written for.
    EXPECT_EQ(whole.host.bridge->FindZone("z2")->GetScenes()->size(), 1u);
    EXPECT_EQ(whole.host.bridge->FindGroup("ec2")->GetProxyNode().name, "Play");
    EXPECT_EQ(whole.host.bridge->FindGroup("ec2")->GetChannelToPhysicalLightsMap()->at("1").size(), 2u);
    for (const ResourceMap* store : {&cut.stores.devices.Devices(), &cut.stores.zigbeeConnectivities, &cut.stores.entertainments,
                                     &cut.stores.lights, &cut.stores.zones, &cut.stores.scenes}) {
        ASSERT_FALSE(store->empty());
        for (const auto& [id, resource] : *store) {
            EXPECT_FALSE(HoldsJunk(resource)) << resource.write();
        }
    }
    EXPECT_FALSE(HoldsJunk(cut.stores.bridgeResource)) << cut.stores.bridgeResource.write();
}

}  // namespace
}  // namespace qirstream

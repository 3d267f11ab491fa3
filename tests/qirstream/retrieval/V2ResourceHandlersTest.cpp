#include "RecordingHandlerHost.h"
#include "V2Fixture.h"

#include <gtest/gtest.h>

using namespace qirstream;
using namespace qirstream::test;
using support::JSONNode;
using Report = RecordingHandlerHost::Report;

namespace {

void ExpectPosition(const LightPtr& light, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(light->GetPosition().GetX(), x);
    EXPECT_DOUBLE_EQ(light->GetPosition().GetY(), y);
    EXPECT_DOUBLE_EQ(light->GetPosition().GetZ(), z);
}

class V2ResourceHandlersTest : public ::testing::Test {
protected:
    void Load(const char* text = V2BridgeResources)
    {
        resources = JSONNode::parse(text);
        ASSERT_TRUE(resources.is_object());
        LoadResources(resources, lights, groups);
    }

    ZonePtr Zone1() const { return host.bridge->FindZone("z1"); }
    GroupPtr Group1() const { return host.bridge->FindGroup("ec1"); }

    static LightPtr Find(const LightListPtr& list, const std::string& id)
    {
        for (const auto& light : *list) {
            if (light->GetId() == id) {
                return light;
            }
        }
        return {};
    }

    ResourceStores stores;
    RecordingHandlerHost host;
    bool activationOverride = false;
    LightResourceHandlers lights{stores, host};
    GroupResourceHandlers groups{stores, host, activationOverride};
    JSONNode resources;
};

TEST_F(V2ResourceHandlersTest, StoresKeepOnlyLightAndBridgeDevicesAndTheirConnectivity)
{
    Load();
    EXPECT_EQ(stores.devices.Devices().size(), 3u);
    EXPECT_EQ(stores.devices.Devices().count("dev-switch"), 0u);
    EXPECT_EQ(stores.zigbeeConnectivities.count("zc-1"), 1u);
    EXPECT_EQ(stores.zigbeeConnectivities.count("zc-sw"), 0u);
    EXPECT_EQ(stores.lights.size(), 2u);
    EXPECT_EQ(stores.zones.count("z1"), 1u);
    EXPECT_EQ(stores.scenes.count("s1"), 1u);
    EXPECT_EQ(stores.scenes.count("s2"), 0u);
}

TEST_F(V2ResourceHandlersTest, BridgeIdentityComesFromItsDevice)
{
    host.bridge->SetName("old");
    Load();
    EXPECT_EQ(host.bridge->GetName(), "Living Bridge");
    EXPECT_EQ(host.bridge->GetModelId(), "KWZ003");
    EXPECT_EQ(host.bridge->GetId(), "A1B2C3FFFE123456");
    EXPECT_EQ(host.bridge->GetMaxNoStreamingSessions(), 3);
}

TEST_F(V2ResourceHandlersTest, BridgeDeviceVariants)
{
    struct Case {
        const char* device;
        const char* name;
        const char* model;
        int sessions;
    } cases[] = {
        // No entertainment service: one session.
        {R"({"id": "d", "metadata": {"name": "B"}, "product_data": {"model_id": "M"},
             "services": [{"rid": "br", "rtype": "bridge"}]})", "B", "M", 1},
        // Without product_data the model is empty; without metadata the name stays.
        {R"({"id": "d", "services": [{"rid": "br", "rtype": "bridge"}, {"rid": "e", "rtype": "entertainment"}]})",
         "kept", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        stores = {};
        host.bridge->SetName("kept");
        host.bridge->SetMaxNoStreamingSessions(7);
        lights.AddDevice(JSONNode::parse(c.device));
        lights.AddEntertainment(JSONNode::parse(R"({"id": "e"})"));
        lights.AddBridge(JSONNode::parse(R"({"id": "br", "bridge_id": "00aa"})"));
        EXPECT_EQ(host.bridge->GetName(), c.name);
        EXPECT_EQ(host.bridge->GetModelId(), c.model);
        EXPECT_EQ(host.bridge->GetId(), "00AA");
        EXPECT_EQ(host.bridge->GetMaxNoStreamingSessions(), c.sessions);
    }
}

TEST_F(V2ResourceHandlersTest, BridgeWithoutOwningDeviceChangesOnlyTheKeptResource)
{
    host.bridge->SetName("kept");
    host.bridge->SetId("ID");
    lights.AddBridge(JSONNode::parse(R"({"id": "nobody", "bridge_id": "ff"})"));
    EXPECT_EQ(host.bridge->GetName(), "kept");
    EXPECT_EQ(host.bridge->GetId(), "ID");
    EXPECT_EQ(stores.bridgeResource.get("bridge_id").as_string(), "ff");
}

TEST_F(V2ResourceHandlersTest, MalformedElementsAreSkipped)
{
    lights.AddDevice(JSONNode::parse(R"({"services": [{"rid": "l9", "rtype": "light"}]})"));
    lights.AddDevice(JSONNode::parse(R"({"id": "no-services"})"));
    lights.AddDevice(JSONNode::parse(R"({"id": "bad-services", "services": 5})"));
    lights.AddDevice(JSONNode::parse(R"({"id": 12, "services": [{"rid": "l9", "rtype": "light"}]})"));
    lights.AddZigbeeConnectivity(JSONNode::parse(R"({"status": "connected"})"));
    lights.AddEntertainment(JSONNode::parse(R"({"max_streams": 1})"));
    lights.AddLight(JSONNode::parse(R"({"on": {"on": true}})"));
    groups.AddZone(JSONNode::parse(R"({"metadata": {"name": "nameless"}})"));
    groups.AddEntertainmentConfiguration(JSONNode::parse(R"({"metadata": {"name": "no id"}})"));
    groups.AddScene(JSONNode::parse(R"({"group": {"rid": "z1", "rtype": "zone"}})"));
    EXPECT_TRUE(stores.devices.Devices().empty());
    EXPECT_TRUE(stores.zigbeeConnectivities.empty());
    EXPECT_TRUE(stores.entertainments.empty());
    EXPECT_TRUE(stores.lights.empty());
    EXPECT_TRUE(stores.zones.empty());
    EXPECT_TRUE(host.bridge->GetZones()->empty());
    EXPECT_TRUE(host.bridge->GetGroups()->empty());
}

TEST_F(V2ResourceHandlersTest, ZoneWithLightsAndScenes)
{
    Load();
    ASSERT_EQ(host.bridge->GetZones()->size(), 1u);
    const ZonePtr zone = Zone1();
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->GetIdV1(), "5");
    EXPECT_EQ(zone->GetName(), "Desk");
    EXPECT_EQ(zone->GetArchetype(), ZONEARCHETYPE_COMPUTER);
    EXPECT_EQ(zone->GetGroupedLightId(), "gl-1");
    ASSERT_EQ(zone->GetPhysicalLights()->size(), 2u);
    EXPECT_EQ(zone->GetPhysicalLights()->at(0)->GetId(), "l1");
    EXPECT_EQ(zone->GetPhysicalLights()->at(1)->GetId(), "l2");

    ASSERT_TRUE(zone->GetScenes());
    ASSERT_EQ(zone->GetScenes()->size(), 1u);
    const ScenePtr scene = zone->GetScenes()->at(0);
    EXPECT_EQ(scene->GetId(), "s1");
    EXPECT_EQ(scene->GetTag(), "abc");
    EXPECT_EQ(scene->GetName(), "Relax");
    EXPECT_EQ(scene->GetImage(), "img-1");
    EXPECT_EQ(scene->GetAppData(), "");
    EXPECT_TRUE(scene->IsDynamic());
    ASSERT_EQ(scene->GetLights()->size(), 1u);
    const LightPtr light = scene->GetLights()->at(0);
    EXPECT_EQ(light->GetId(), "l1");
    EXPECT_TRUE(light->IsOn());
    EXPECT_DOUBLE_EQ(light->GetBrightness(), 50.0);
    EXPECT_EQ(light->GetColor(), Color::FromXY(0.4, 0.4, 50.0, 100.0));
    EXPECT_TRUE(light->GetGradient().empty());
}

TEST_F(V2ResourceHandlersTest, ZoneArchetypeAndGroupedLightSources)
{
    groups.AddZone(JSONNode::parse(R"({"id": "za", "metadata": {"name": "A", "archetype": "Computer"},
        "grouped_services": [{"rid": "gx", "rtype": "grouped_light"}]})"));
    groups.AddZone(JSONNode::parse(R"({"id": "zb", "children": [],
        "services": [{"rid": "d", "rtype": "device"}, {"rid": "gy", "rtype": "grouped_light"}],
        "grouped_services": [{"rid": "gz", "rtype": "grouped_light"}]})"));
    // The exact text decides when a zone is added.
    EXPECT_EQ(host.bridge->FindZone("za")->GetArchetype(), ZONEARCHETYPE_OTHER);
    EXPECT_EQ(host.bridge->FindZone("za")->GetGroupedLightId(), "gx");
    EXPECT_EQ(host.bridge->FindZone("zb")->GetGroupedLightId(), "gy");
    EXPECT_TRUE(host.reports.empty());

    // An update lower-cases it first; a rename with the unchanged archetype reports.
    host.feedbackEnabled = true;
    groups.UpdateZone(JSONNode::parse(R"({"id": "za", "metadata": {"archetype": "Computer"}})"));
    EXPECT_EQ(host.bridge->FindZone("za")->GetArchetype(), ZONEARCHETYPE_COMPUTER);
    groups.UpdateZone(JSONNode::parse(R"({"id": "za", "metadata": {"name": "A2", "archetype": "computer"}})"));
    EXPECT_EQ(host.bridge->FindZone("za")->GetName(), "A2");
    groups.UpdateZone(JSONNode::parse(R"({"id": "za", "metadata": {"name": "A2"}})"));
    groups.UpdateZone(JSONNode::parse(R"({"id": "unknown", "metadata": {"name": "x"}})"));
    EXPECT_EQ(host.reports, (std::vector<Report>{{46, false}, {46, false}}));
}

TEST_F(V2ResourceHandlersTest, EntertainmentConfigurationBecomesAGroup)
{
    host.ownerNames["app-9"] = "Corvane#desk";
    Load();
    ASSERT_EQ(host.bridge->GetGroups()->size(), 1u);
    const GroupPtr group = Group1();
    EXPECT_EQ(group->GetName(), "TV area");
    EXPECT_EQ(group->GetClassType(), GROUPCLASS_SCREEN);
    EXPECT_TRUE(group->IsActive());
    EXPECT_EQ(group->GetOwner(), "app-9");
    EXPECT_EQ(group->GetOwnerName(), "Corvane#desk");

    EXPECT_EQ(group->GetProxyNode().uri, "ent-1");
    EXPECT_EQ(group->GetProxyNode().mode, "auto");
    EXPECT_EQ(group->GetProxyNode().name, "Lamp one");
    EXPECT_EQ(group->GetProxyNode().model, "CVLB03");
    EXPECT_TRUE(group->GetProxyNode().isReachable);

    ASSERT_EQ(group->GetPhysicalLights()->size(), 2u);
    ExpectPosition(group->GetPhysicalLights()->at(0), -0.5, 0.5, 0);
    ExpectPosition(group->GetPhysicalLights()->at(1), 0.5, 0.5, 1);
    EXPECT_FALSE(group->GetPhysicalLights()->at(1)->IsReachable());
    // Only the reachable lamp (on, 40 %) counts.
    EXPECT_DOUBLE_EQ(group->GetBrightnessState(), 0.4);
    EXPECT_TRUE(group->GetOnState());

    ASSERT_EQ(group->GetLights()->size(), 2u);
    EXPECT_EQ(group->GetLights()->at(0)->GetId(), "0");
    EXPECT_EQ(group->GetLights()->at(1)->GetId(), "3");
    ExpectPosition(group->GetLights()->at(1), 0.5, 0.5, 1);
    const auto map = *group->GetChannelToPhysicalLightsMap();
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("0"), (std::vector<std::string>{"l1"}));
    EXPECT_EQ(map.at("3"), (std::vector<std::string>{"l2", "l1"}));
}

TEST_F(V2ResourceHandlersTest, LocationBrightnessAndOnState)
{
    const char* devices[] = {"a", "b", "c"};
    for (const char* name : devices) {
        const std::string id(name);
        lights.AddDevice(JSONNode::parse(R"({"id": "dev-)" + id + R"(", "product_data": {}, "services": [
            {"rid": ")" + id + R"(", "rtype": "light"}, {"rid": "zc-)" + id + R"(", "rtype": "zigbee_connectivity"},
            {"rid": "ent-)" + id + R"(", "rtype": "entertainment"}]})"));
    }
    lights.AddZigbeeConnectivity(JSONNode::parse(R"({"id": "zc-a", "status": "connected"})"));
    lights.AddZigbeeConnectivity(JSONNode::parse(R"({"id": "zc-b", "status": "connected"})"));
    lights.AddZigbeeConnectivity(JSONNode::parse(R"({"id": "zc-c", "status": "disconnected"})"));
    lights.AddLight(JSONNode::parse(R"({"id": "a", "on": {"on": true}, "dimming": {"brightness": 40}})"));
    lights.AddLight(JSONNode::parse(R"({"id": "b", "on": {"on": false}, "dimming": {"brightness": 80}})"));
    lights.AddLight(JSONNode::parse(R"({"id": "c", "on": {"on": true}, "dimming": {"brightness": 100}})"));
    Group group;
    auto list = std::make_shared<LightList>();
    ASSERT_TRUE(groups.ParseLocations(JSONNode::parse(R"({"locations": {"service_locations": [
        {"service": {"rid": "ent-a"}}, {"service": {"rid": "ent-b"}}, {"service": {"rid": "ent-c"}},
        {"service": {"rid": "ent-unknown"}}]}})"), group, list));
    EXPECT_EQ(list->size(), 3u);
    EXPECT_DOUBLE_EQ(group.GetBrightnessState(), 0.6);
    EXPECT_TRUE(group.GetOnState());
    EXPECT_FALSE(groups.ParseLocations(JSONNode::parse(R"({"locations": {}})"), group, list));
}

TEST_F(V2ResourceHandlersTest, BusyStateFollowsFreeSessions)
{
    struct Case {
        const char* selected;
        bool override;
        bool busy;
    } cases[] = {
        {"other", false, true},
        {"active", false, true},
        {"active", true, false},
        {"other", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + (c.override ? " override" : ""));
        RecordingHandlerHost localHost;
        ResourceStores localStores;
        GroupResourceHandlers handlers(localStores, localHost, c.override);
        localHost.bridge->SetMaxNoStreamingSessions(1);
        handlers.AddEntertainmentConfiguration(JSONNode::parse(R"({"id": "active", "status": "active"})"));
        handlers.AddEntertainmentConfiguration(JSONNode::parse(R"({"id": "other", "status": "inactive"})"));
        localHost.bridge->SetSelectedGroup(c.selected);
        handlers.UpdateBusyState();
        EXPECT_EQ(localHost.bridge->IsBusy(), c.busy);
    }
}

TEST_F(V2ResourceHandlersTest, ConfigurationTypes)
{
    const std::pair<const char*, GroupClass> cases[] = {
        {"screen", GROUPCLASS_SCREEN}, {"music", GROUPCLASS_MUSIC}, {"3dspace", GROUPCLASS_3DSPACE},
        {"Screen", GROUPCLASS_OTHER}, {"monitor", GROUPCLASS_OTHER}};
    for (const auto& [type, expected] : cases) {
        Group group;
        ASSERT_TRUE(groups.ParseConfigurationType(
            JSONNode::parse(std::string(R"({"configuration_type": ")") + type + "\"}"), group));
        EXPECT_EQ(group.GetClassType(), expected) << type;
    }
}

TEST_F(V2ResourceHandlersTest, ScenesThatDoNotFitAreNotMade)
{
    Load();
    const char* rejected[] = {
        R"({"id": "n1", "metadata": {"name": "x"}, "group": {"rid": "z1", "rtype": "zone"}})",
        R"({"id": "n2", "id_v1": "noslash", "metadata": {"name": "x"}, "group": {"rid": "z1", "rtype": "zone"}})",
        R"({"id": "n3", "id_v1": "/scenes/3", "metadata": {}, "group": {"rid": "z1", "rtype": "zone"}})",
        R"({"id": "n4", "id_v1": "/scenes/4", "metadata": {"name": "x", "image": null}, "group": {"rid": "z1", "rtype": "zone"}})",
        R"({"id": "n5", "id_v1": "/scenes/5", "metadata": {"name": "x"}, "group": {"rid": "nowhere", "rtype": "zone"}})",
    };
    for (const char* text : rejected) {
        groups.AddScene(JSONNode::parse(text));
    }
    EXPECT_EQ(Zone1()->GetScenes()->size(), 1u);
    groups.AddScene(JSONNode::parse(
        R"({"id": "n6", "id_v1": "/scenes/6", "metadata": {"name": "plain"}, "group": {"rid": "z1", "rtype": "zone"}})"));
    ASSERT_EQ(Zone1()->GetScenes()->size(), 2u);
    EXPECT_EQ(Zone1()->GetScenes()->at(1)->GetImage(), "");
    EXPECT_FALSE(Zone1()->GetScenes()->at(1)->IsDynamic());
}

TEST_F(V2ResourceHandlersTest, SceneActionColours)
{
    Load();
    SceneParser parser(stores, host);
    ScenePtr scene;
    ASSERT_TRUE(parser.ParseScene(JSONNode::parse(R"({"id": "c", "id_v1": "/scenes/c", "metadata": {"name": "C"},
        "actions": [
          {"target": {"rid": "l1", "rtype": "light"}, "action": {"dimming": {"brightness": 20}, "color": {}}},
          {"target": {"rid": "l2", "rtype": "light"}, "action": {"color_temperature": {"mirek": 250}}},
          {"target": {"rid": "l1", "rtype": "light"}, "action": {"on": {"on": true}}},
          {"target": {"rid": "missing", "rtype": "light"}, "action": {}}]})"), scene));
    ASSERT_EQ(scene->GetLights()->size(), 3u);
    // "color" without "xy" keeps the light's own colour.
    EXPECT_EQ(scene->GetLights()->at(0)->GetColor(), Color::FromXY(0.3, 0.3, 40.0, 100.0));
    EXPECT_FALSE(scene->GetLights()->at(0)->IsOn());
    EXPECT_EQ(scene->GetLights()->at(1)->GetColor(), Color::FromMirek(250, 0.0, 100.0));
    EXPECT_EQ(scene->GetLights()->at(2)->GetColor(), Color(0, 0, 0));
    EXPECT_TRUE(scene->GetLights()->at(2)->IsOn());
}

TEST_F(V2ResourceHandlersTest, SceneUpdatesAreQueuedAndAddsAndDeletesSentAtOnce)
{
    Load();
    host.feedbackEnabled = true;
    groups.UpdateScene(JSONNode::parse(R"({"id": "s1", "id_v1": "/scenes/abc", "metadata": {"name": "Calm"}})"));
    EXPECT_EQ(Zone1()->GetScene("s1")->GetName(), "Calm");
    // Only id and id_v1: nothing changes, nothing is reported.
    groups.UpdateScene(JSONNode::parse(R"({"id": "s1", "id_v1": "/scenes/abc"})"));
    groups.UpdateScene(JSONNode::parse(R"({"id": "s1", "id_v1": "/scenes/abc",
        "palette": {"color": [], "color_temperature": [], "brightness": []}})"));
    EXPECT_FALSE(Zone1()->GetScene("s1")->IsDynamic());
    groups.AddScene(JSONNode::parse(
        R"({"id": "s3", "id_v1": "/scenes/3", "metadata": {"name": "New"}, "group": {"rid": "z1", "rtype": "zone"}})"));
    groups.DeleteScene(JSONNode::parse(R"({"id": "s1"})"));
    EXPECT_FALSE(Zone1()->GetScene("s1"));
    EXPECT_EQ(stores.scenes.count("s1"), 0u);
    EXPECT_EQ(host.reports, (std::vector<Report>{{47, true}, {47, true}, {47, false}, {47, false}}));
}

TEST_F(V2ResourceHandlersTest, LightUpdateAppliesEveryMember)
{
    Load();
    host.feedbackEnabled = true;
    lights.UpdateLight(JSONNode::parse(R"({"id": "l1", "on": {"on": false}, "dimming": {"brightness": 10},
        "metadata": {"name": "Renamed"}})"));
    const LightPtr inGroup = Find(Group1()->GetPhysicalLights(), "l1");
    const LightPtr inZone = Find(Zone1()->GetPhysicalLights(), "l1");
    for (const LightPtr& light : {inGroup, inZone}) {
        EXPECT_FALSE(light->IsOn());
        EXPECT_DOUBLE_EQ(light->GetBrightness(), 10.0);
        EXPECT_EQ(light->GetName(), "Renamed");
    }
    EXPECT_FALSE(Group1()->GetOnState());
    EXPECT_EQ(stores.lights.at("l1").get("dimming").get("brightness").as_float(), 10.0);
    EXPECT_EQ(stores.lights.at("l1").get("metadata").get("name").as_string(), "Renamed");
    // The group state moved; on and brightness changed, so no lights report.
    EXPECT_EQ(host.reports, (std::vector<Report>{{45, true}}));
}

TEST_F(V2ResourceHandlersTest, DimmingUpdateQueuesGroupStateOnly)
{
    Load();
    host.feedbackEnabled = true;
    host.bridge->SetSelectedGroup("ec1");
    lights.UpdateLight(JSONNode::parse(R"({"id": "l1", "dimming": {"brightness": 70}})"));
    EXPECT_DOUBLE_EQ(Find(Zone1()->GetPhysicalLights(), "l1")->GetBrightness(), 70.0);
    EXPECT_DOUBLE_EQ(Group1()->GetBrightnessState(), 0.7);
    EXPECT_EQ(host.reports, (std::vector<Report>{{45, true}}));
}

TEST_F(V2ResourceHandlersTest, GradientOnlyUpdateKeepsTheColour)
{
    Load();
    host.feedbackEnabled = true;
    host.bridge->SetSelectedGroup("ec1");
    const LightPtr strip = Find(Group1()->GetPhysicalLights(), "l2");
    const Color before = strip->GetColor();
    ASSERT_EQ(strip->GetPointsCapable(), 5);
    lights.UpdateLight(JSONNode::parse(R"({"id": "l2", "gradient": {"points": [
        {"color": {"xy": {"x": 0.1, "y": 0.1}}}, {"color": {"xy": {"x": 0.5, "y": 0.4}}}, {"color": {"xy": {"x": 0.3, "y": 0.3}}}]}})"));
    EXPECT_EQ(strip->GetColor(), before);
    ASSERT_EQ(strip->GetGradient().size(), 3u);
    EXPECT_EQ(strip->GetGradient()[0], Color::FromXY(0.1, 0.1, 80.0, 100.0));
    EXPECT_EQ(host.reports, (std::vector<Report>{{43, true}}));
}

TEST_F(V2ResourceHandlersTest, ColourUpdateOfSelectedGroupLight)
{
    Load();
    host.feedbackEnabled = true;
    host.bridge->SetSelectedGroup("ec1");
    lights.UpdateLight(JSONNode::parse(R"({"id": "l1", "color": {"xy": {"x": 0.6, "y": 0.3}}})"));
    EXPECT_EQ(Find(Group1()->GetPhysicalLights(), "l1")->GetColor(), Color::FromXY(0.6, 0.3, 40.0, 100.0));
    EXPECT_EQ(Find(Zone1()->GetPhysicalLights(), "l1")->GetColor(), Color::FromXY(0.6, 0.3, 40.0, 100.0));
    // The same colour again is no change.
    lights.UpdateLight(JSONNode::parse(R"({"id": "l1", "color": {"xy": {"x": 0.6, "y": 0.3}}})"));
    lights.UpdateLight(JSONNode::parse(R"({"id": "unknown", "color": {"xy": {"x": 0.6, "y": 0.3}}})"));
    EXPECT_EQ(host.reports, (std::vector<Report>{{43, true}}));
}

TEST_F(V2ResourceHandlersTest, ConnectivityAndDeviceUpdates)
{
    Load();
    host.feedbackEnabled = true;
    host.bridge->SetSelectedGroup("ec1");
    lights.UpdateZigbeeConnectivity(JSONNode::parse(R"({"id": "zc-1", "status": "disconnected"})"));
    EXPECT_FALSE(Find(Group1()->GetPhysicalLights(), "l1")->IsReachable());
    EXPECT_TRUE(Find(Zone1()->GetPhysicalLights(), "l1")->IsReachable());

    lights.UpdateDevice(JSONNode::parse(R"({"id": "dev-l1", "metadata": {"name": "Desk lamp"}})"));
    EXPECT_EQ(Find(Group1()->GetPhysicalLights(), "l1")->GetName(), "Desk lamp");
    EXPECT_EQ(Find(Zone1()->GetPhysicalLights(), "l1")->GetName(), "Desk lamp");

    host.feedbackEnabled = false;
    lights.UpdateDevice(JSONNode::parse(R"({"id": "dev-bridge", "metadata": {"name": "Renamed bridge"}})"));
    EXPECT_EQ(host.bridge->GetName(), "Renamed bridge");
    EXPECT_EQ(stores.devices.Devices().at("dev-bridge").get("metadata").get("name").as_string(), "Renamed bridge");
    // The rename also recomputes the group state, which the lost light changed.
    EXPECT_EQ(host.reports, (std::vector<Report>{{43, false}, {45, true}, {43, true}, {42, false}}));
}

TEST_F(V2ResourceHandlersTest, DeleteLightLeavesGroupsAndReportsAlways)
{
    Load();
    lights.DeleteLight(JSONNode::parse(R"({"id": "l1"})"));
    EXPECT_EQ(Group1()->GetPhysicalLights()->size(), 1u);
    EXPECT_FALSE(Group1()->GetOnState());
    EXPECT_EQ(Zone1()->GetPhysicalLights()->size(), 2u);
    EXPECT_EQ(Group1()->GetLights()->size(), 2u);
    EXPECT_EQ(host.reports, (std::vector<Report>{{43, true}}));
}

TEST_F(V2ResourceHandlersTest, EntertainmentConfigurationEvents)
{
    Load();
    host.feedbackEnabled = true;
    host.bridge->SetSelectedGroup("ec1");
    groups.UpdateEntertainmentConfiguration(JSONNode::parse(R"({"id": "ec1", "status": "inactive"})"));
    EXPECT_FALSE(Group1()->IsActive());
    EXPECT_EQ(Group1()->GetOwner(), "");
    EXPECT_EQ(Group1()->GetLights()->size(), 2u);

    groups.UpdateEntertainmentConfiguration(JSONNode::parse(R"({"id": "ec1", "locations": {"service_locations": [
        {"service": {"rid": "ent-1"}, "position": {"x": 1, "y": 1, "z": 1}}]}})"));
    EXPECT_EQ(Group1()->GetPhysicalLights()->size(), 1u);
    EXPECT_EQ(Group1()->GetLights()->size(), 2u);

    groups.DeleteEntertainmentConfiguration(JSONNode::parse(R"({"id": "ec1"})"));
    EXPECT_TRUE(host.bridge->GetGroups()->empty());
    EXPECT_EQ(host.bridge->GetSelectedGroup(), "");
    groups.DeleteZone(JSONNode::parse(R"({"id": "not-there"})"));
    EXPECT_EQ(host.reports,
        (std::vector<Report>{{44, false}, {45, false}, {44, false}, {30, false}, {46, false}}));
}

} // namespace

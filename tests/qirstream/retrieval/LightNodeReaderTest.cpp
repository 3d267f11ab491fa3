#include "qirstream/retrieval/LightNodeReader.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qirstream;
using support::JSONNode;

namespace {

class LightNodeReaderTest : public ::testing::Test {
protected:
    void AddDevice(const std::string& id, const std::string& productData, const std::string& services)
    {
        stores.devices.Put(id, JSONNode::parse(
            R"({"id": ")" + id + R"(", "product_data": )" + productData + R"(, "services": )" + services + "}"));
    }

    ResourceStores stores;
    LightNodeReader reader{stores};
};

TEST_F(LightNodeReaderTest, ParsesAFullLight)
{
    AddDevice("d1", R"({"model_id": "CVLS02"})",
        R"([{"rid": "l1", "rtype": "light"}, {"rid": "zc1", "rtype": "zigbee_connectivity"}])");
    stores.zigbeeConnectivities["zc1"] = JSONNode::parse(R"({"id": "zc1", "status": "connected"})");
    const LightPtr light = reader.ParseLight(JSONNode::parse(R"({"id": "l1", "id_v1": "/lights/7",
        "metadata": {"name": "Strip", "archetype": "light_strip"}, "on": {"on": true},
        "dimming": {"brightness": 50}, "color": {"xy": {"x": 0.3, "y": 0.4}},
        "gradient": {"points": [{"color": {"xy": {"x": 0.1, "y": 0.2}}}, {"color": {"xy": {"x": 0.2, "y": 0.3}}},
                                {"dimming": {}}, {"color": {"xy": {"x": 0.3, "y": 0.3}}}, {"color": {"xy": {"x": 0.4, "y": 0.3}}}]},
        "dynamics": {"status": "none", "status_values": ["none", "dynamic_palette"]}})"));
    EXPECT_EQ(light->GetId(), "l1");
    EXPECT_EQ(light->GetIdV1(), "7");
    EXPECT_EQ(light->GetName(), "Strip");
    EXPECT_EQ(light->GetArchetype(), "light_strip");
    EXPECT_EQ(light->GetModel(), "CVLS02");
    EXPECT_TRUE(light->IsOn());
    EXPECT_TRUE(light->IsReachable());
    EXPECT_DOUBLE_EQ(light->GetBrightness(), 50.0);
    EXPECT_EQ(light->GetColor(), Color::FromXY(0.3, 0.4, 50.0, 100.0));
    // Five points, one without a colour; no "points_capable" gives 0.
    ASSERT_EQ(light->GetGradient().size(), 4u);
    EXPECT_EQ(light->GetGradient()[3], Color::FromXY(0.4, 0.3, 50.0, 100.0));
    EXPECT_EQ(light->GetPointsCapable(), 0);
    EXPECT_TRUE(light->IsDynamic());
    EXPECT_FALSE(light->IsDynamicEnabled());
    const auto position = light->GetPosition();
    EXPECT_EQ(position.GetX(), 0.0);
    EXPECT_EQ(position.GetZ(), 0.0);
}

TEST_F(LightNodeReaderTest, MissingMembersTakeDefaults)
{
    // No dimming: brightness 0 and black; no "on" member at all: off.
    const LightPtr light = reader.ParseLight(JSONNode::parse(R"({"id": "lx", "color": {"xy": {"x": 0.3, "y": 0.3}},
        "dynamics": {"status": "dynamic_palette"}})"));
    EXPECT_DOUBLE_EQ(light->GetBrightness(), 0.0);
    EXPECT_FALSE(light->IsOn());
    EXPECT_EQ(light->GetColor(), Color::FromXY(0.3, 0.3, 0.0, 100.0));
    EXPECT_EQ(light->GetIdV1(), "");
    EXPECT_EQ(light->GetName(), "");
    EXPECT_TRUE(light->IsDynamicEnabled());
    EXPECT_FALSE(light->IsDynamic());
    // No stored device lists it: no model, not reachable.
    EXPECT_EQ(light->GetModel(), "");
    EXPECT_FALSE(light->IsReachable());
}

TEST_F(LightNodeReaderTest, ModelAndReachabilityThroughTheDevice)
{
    struct Case {
        const char* productData;
        const char* services;
        const char* status;
        const char* model;
        bool reachable;
    } cases[] = {
        {R"({})", R"([{"rid": "l1", "rtype": "light"}, {"rid": "zc", "rtype": "zigbee_connectivity"}])", "connected",
         "unknown", true},
        {R"({"model_id": "M"})", R"([{"rid": "l1", "rtype": "light"}, {"rid": "zc", "rtype": "zigbee_connectivity"}])",
         "connectivity_issue", "M", false},
        {R"({"model_id": "M"})", R"([{"rid": "l1", "rtype": "light"}])", "connected", "M", false},
        // A connectivity the device lists but that is not stored.
        {R"({"model_id": "M"})", R"([{"rid": "l1", "rtype": "light"}, {"rid": "zz", "rtype": "zigbee_connectivity"}])",
         "connected", "M", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.services);
        stores = {};
        AddDevice("d", c.productData, c.services);
        stores.zigbeeConnectivities["zc"] = JSONNode::parse(std::string(R"({"id": "zc", "status": ")") + c.status + "\"}");
        const LightPtr light = reader.ParseLight(JSONNode::parse(R"({"id": "l1", "on": {"on": true}})"));
        EXPECT_EQ(light->GetModel(), c.model);
        EXPECT_EQ(light->IsReachable(), c.reachable);
    }
}

// Every zone, scene and area that names a lamp holds a light made of it: they hold one copy of the
// lamp's texts, until the lamp's or its device's texts change.
TEST_F(LightNodeReaderTest, LightsMadeOfOneLampShareItsTexts)
{
    const char* const services = R"([{"rid": "l1", "rtype": "light"}])";
    AddDevice("d1", R"({"model_id": "CVLB03"})", services);
    const std::string lamp = R"({"id": "l1", "id_v1": "/lights/7", "metadata": {"archetype": "table_shade"}})";
    const LightPtr zoneChild = reader.ParseLight(JSONNode::parse(lamp));
    const LightPtr sceneAction = reader.ParseLight(JSONNode::parse(lamp));
    EXPECT_EQ(&zoneChild->GetModel(), &sceneAction->GetModel());
    EXPECT_EQ(&zoneChild->GetArchetype(), &sceneAction->GetArchetype());
    EXPECT_EQ(&zoneChild->GetIdV1(), &sceneAction->GetIdV1());
    const std::unique_ptr<Light> copy(sceneAction->Clone());
    EXPECT_EQ(&copy->GetModel(), &sceneAction->GetModel());

    AddDevice("d1", R"({"model_id": "CVLB04"})", services);
    const LightPtr later = reader.ParseLight(
        JSONNode::parse(R"({"id": "l1", "id_v1": "/lights/8", "metadata": {"archetype": "classic_bulb"}})"));
    EXPECT_EQ(later->GetModel(), "CVLB04");
    EXPECT_EQ(later->GetArchetype(), "classic_bulb");
    EXPECT_EQ(later->GetIdV1(), "8");
    // What was made before keeps what it read, and a copy's own text leaves the others alone.
    copy->SetModel("CVLB05");
    for (const Light* before : {zoneChild.get(), sceneAction.get()}) {
        EXPECT_EQ(before->GetModel(), "CVLB03");
        EXPECT_EQ(before->GetArchetype(), "table_shade");
        EXPECT_EQ(before->GetIdV1(), "7");
    }
}

TEST_F(LightNodeReaderTest, IdV1IsTheTextAfterTheLastSlash)
{
    const std::pair<const char*, const char*> cases[] = {{R"({"id_v1": "/lights/12"})", "12"},
        {R"({"id_v1": "/scenes/abc"})", "abc"}, {R"({"id_v1": "12"})", ""}, {R"({"id_v1": "/lights/"})", ""},
        {R"({})", ""}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(LightNodeReader::ParseIdV1(JSONNode::parse(text)), expected) << text;
    }
}

TEST_F(LightNodeReaderTest, ServiceLinksGoThroughTheDevice)
{
    AddDevice("d1", "{}",
        R"([{"rid": "l1", "rtype": "light"}, {"rid": "e1", "rtype": "entertainment"}, {"rid": "z1", "rtype": "zigbee_connectivity"}])");
    stores.entertainments["e1"] = JSONNode::parse(R"({"id": "e1", "max_streams": 2})");
    EXPECT_EQ(reader.GetDeviceIdByServiceId("e1"), "d1");
    EXPECT_EQ(reader.GetLightIdByServiceId("e1"), "l1");
    EXPECT_EQ(reader.GetZigbeeConnectivityIdByServiceId("l1"), "z1");
    EXPECT_EQ(reader.GetLightIdByServiceId("unknown"), "");
    EXPECT_EQ(reader.GetServiceIdOfDevice("", "light"), "");
    EXPECT_EQ(reader.GetServiceIdOfDevice("d1", "button"), "");

    JSONNode out = JSONNode::make_object();
    EXPECT_TRUE(reader.GetEntertainmentNodeOfDevice("entertainment", *stores.devices.Find("d1"), out));
    EXPECT_EQ(out.get("max_streams").as_int(), 2);
    EXPECT_FALSE(reader.GetEntertainmentNodeOfDevice("bridge", *stores.devices.Find("d1"), out));
    EXPECT_FALSE(reader.GetEntertainmentNodeOfDevice("entertainment", JSONNode::parse(R"({"services": {}})"), out));

    EXPECT_EQ(reader.GetLightNodeById("nope"), nullptr);
}

LightPtr MakeLight(bool reachable, bool on, double brightness)
{
    auto light = std::make_shared<Light>();
    light->SetReachable(reachable);
    light->SetOn(on);
    light->SetBrightness(brightness);
    return light;
}

TEST_F(LightNodeReaderTest, GroupStateCountsOnlyReachableLights)
{
    auto group = std::make_shared<Group>();
    group->SetPhysicalLights(std::make_shared<LightList>(LightList{MakeLight(false, true, 100)}));
    group->SetOnState(true);
    EXPECT_TRUE(LightNodeReader::UpdateGroupOnState(group));
    EXPECT_FALSE(group->GetOnState());
    group->SetBrightnessState(0.5);
    EXPECT_TRUE(LightNodeReader::UpdateGroupBrightness(group));
    EXPECT_DOUBLE_EQ(group->GetBrightnessState(), 0.0);

    struct Case {
        double mean;
        bool changed;
    } cases[] = {{50.05, false}, {50.2, true}, {49.8, true}, {50.0, false}};
    for (const Case& c : cases) {
        group->SetPhysicalLights(std::make_shared<LightList>(LightList{MakeLight(true, true, c.mean)}));
        group->SetBrightnessState(0.5);
        EXPECT_EQ(LightNodeReader::UpdateGroupBrightness(group), c.changed) << c.mean;
        EXPECT_DOUBLE_EQ(group->GetBrightnessState(), c.mean / 100.0);
    }
}

} // namespace

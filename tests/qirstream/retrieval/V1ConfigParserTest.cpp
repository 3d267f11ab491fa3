#include "qirstream/retrieval/V1ConfigParser.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

const char* const FullConfig = R"({
"config": {"name": "Hall bridge", "modelid": "KWZ002", "apiversion": "1.50.0", "swversion": "1950207110",
           "bridgeid": "021234FFFE000001", "factorynew": false,
           "whitelist": {"app-key": {"name": "Corvane#desk"}, "other-key": {"name": "Other"}}},
"lights": {
  "1": {"name": "Left", "modelid": "CVLB03", "state": {"reachable": true, "on": true, "bri": 254, "xy": [0.3, 0.3]}},
  "2": {"name": "Right", "modelid": "CVLB03", "state": {"reachable": true, "on": true, "bri": 127, "xy": [0.4, 0.4]}},
  "3": {"name": "Away", "modelid": "CVLB03", "state": {"reachable": false, "on": true, "bri": 254}},
  "12": {"name": "Strip", "modelid": "MRV002", "state": {"reachable": true, "on": true, "bri": 200, "xy": [0.5, 0.4]}},
  "13": {"name": "Off", "modelid": "CVLB03", "state": {"reachable": true, "on": false, "bri": 200, "xy": [0.5, 0.4]}},
  "14": {"name": "NoBri", "modelid": "CVLB03", "state": {"reachable": true, "on": true}}
},
"groups": {
  "3": {"type": "Entertainment", "name": "TV", "class": "TV",
        "locations": {"1": [1.5, -2, 0.3], "2": [0, 0, 0], "3": [0.1, 0.2, 0.3]},
        "stream": {"active": true, "owner": "app-key", "proxymode": "auto", "proxynode": "/lights/12"},
        "state": {"any_on": false}},
  "4": {"type": "Entertainment", "name": "Gradient", "class": "Free",
        "locations": {"12": [0.9, 0.9, 0.9], "13": [0, 0, 0], "14": [0, 0, 0]},
        "stream": {"active": false, "owner": "other-key", "proxymode": "manual", "proxynode": "/bridge"}},
  "5": {"type": "entertainment", "name": "Lower case"},
  "6": {"type": "Room", "name": "Kitchen"},
  "7": {"type": "Entertainment", "class": "Music", "stream": {"active": true}}
},
"scenes": {
  "s-a": {"recycle": false, "name": "Evening", "appdata": {"version": 1, "data": "abc_r03_d01"}},
  "s-b": {"recycle": true, "name": "Temp", "appdata": {"data": "abc_r03_d02"}},
  "s-c": {"name": "No recycle", "appdata": {"data": "abc_r03_d03"}},
  "s-d": {"recycle": false, "name": "Other", "appdata": {"data": "xyz_r04_d01"}}
},
"capabilities": {"streaming": {"total": 2, "available": 0}}
})";

class V1ConfigParserTest : public ::testing::Test {
protected:
    V1ConfigParserTest()
    {
        bridge.SetUser("app-key");
    }

    GroupPtr Group(const std::string& id) const { return bridge.FindGroup(id); }

    Bridge bridge{"", "127.0.0.1", false, std::make_shared<BridgeSettings>()};
};

TEST_F(V1ConfigParserTest, FullConfigurationReadsIdentityAndEntertainmentGroups)
{
    V1ConfigParser parser(false);
    ASSERT_TRUE(parser.ProcessConfigResponse(FullConfig, 1, bridge));
    EXPECT_TRUE(bridge.IsAuthorized());
    EXPECT_TRUE(bridge.IsValidIp());
    EXPECT_EQ(bridge.GetName(), "Hall bridge");
    EXPECT_EQ(bridge.GetId(), "021234FFFE000001");
    EXPECT_EQ(bridge.GetSwversion(), "1950207110");
    EXPECT_EQ(bridge.GetMaxNoStreamingSessions(), 2);
    EXPECT_TRUE(bridge.IsBusy());
    ASSERT_EQ(bridge.GetGroups()->size(), 3u);
    EXPECT_EQ(bridge.GetGroups()->at(0)->GetId(), "3");
    EXPECT_EQ(bridge.GetGroups()->at(1)->GetId(), "4");
    EXPECT_EQ(bridge.GetGroups()->at(2)->GetId(), "7");
}

TEST_F(V1ConfigParserTest, ChannelsPositionsBrightnessAndOwner)
{
    V1ConfigParser parser(false);
    ASSERT_TRUE(parser.ProcessConfigResponse(FullConfig, 1, bridge));
    const GroupPtr tv = Group("3");
    EXPECT_EQ(tv->GetName(), "TV");
    EXPECT_EQ(tv->GetClassType(), GROUPCLASS_TV);
    ASSERT_EQ(tv->GetLights()->size(), 3u);
    const Location clamped = tv->GetLights()->at(0)->GetPosition();
    EXPECT_DOUBLE_EQ(clamped.GetX(), 1.0);
    EXPECT_DOUBLE_EQ(clamped.GetY(), -1.0);
    EXPECT_DOUBLE_EQ(clamped.GetZ(), 0.3);
    EXPECT_EQ(tv->GetLights()->at(0)->GetColor(), Color::FromXY(0.3, 0.3, 254, 254));
    EXPECT_EQ(tv->GetPhysicalLights()->size(), 3u);
    // Two reachable lights at 254 and 127; the unreachable one does not count.
    EXPECT_DOUBLE_EQ(tv->GetBrightnessState(), 0.75);
    EXPECT_TRUE(tv->IsActive());
    EXPECT_EQ(tv->GetOwner(), "app-key");
    EXPECT_EQ(tv->GetOwnerName(), "Corvane#desk");
    EXPECT_FALSE(tv->GetOnState());
    EXPECT_EQ(tv->GetProxyNode().uri, "/lights/12");
    EXPECT_EQ(tv->GetProxyNode().name, "Strip");
    EXPECT_EQ(tv->GetProxyNode().model, "MRV002");
    EXPECT_TRUE(tv->GetProxyNode().isReachable);
}

TEST_F(V1ConfigParserTest, GradientStripStreamsAsSevenSegments)
{
    V1ConfigParser parser(false);
    ASSERT_TRUE(parser.ProcessConfigResponse(FullConfig, 1, bridge));
    const GroupPtr gradient = Group("4");
    EXPECT_EQ(gradient->GetClassType(), GROUPCLASS_FREE);
    const struct {
        const char* id;
        double x, y, z;
    } segments[] = {{"100", -0.4, 0.8, -0.4}, {"101", -0.4, 0.8, 0.0}, {"102", -0.4, 0.8, 0.4}, {"103", 0.0, 0.8, 0.4},
        {"104", 0.4, 0.8, 0.4}, {"105", 0.4, 0.8, 0.0}, {"106", 0.4, 0.8, -0.4}};
    ASSERT_EQ(gradient->GetLights()->size(), 9u);
    for (std::size_t index = 0; index < 7; ++index) {
        const LightPtr channel = gradient->GetLights()->at(index);
        EXPECT_EQ(channel->GetId(), segments[index].id);
        EXPECT_EQ(channel->GetName(), "Strip");
        EXPECT_EQ(channel->GetModel(), "MRV002");
        EXPECT_DOUBLE_EQ(channel->GetPosition().GetX(), segments[index].x);
        EXPECT_DOUBLE_EQ(channel->GetPosition().GetY(), segments[index].y);
        EXPECT_DOUBLE_EQ(channel->GetPosition().GetZ(), segments[index].z);
        EXPECT_EQ(channel->GetColor(), Color::FromXY(0.5, 0.4, 200, 254));
    }
    ASSERT_EQ(gradient->GetPhysicalLights()->size(), 3u);
    EXPECT_EQ(gradient->GetPhysicalLights()->at(0)->GetId(), "12");
    EXPECT_DOUBLE_EQ(gradient->GetPhysicalLights()->at(0)->GetPosition().GetX(), 0.0);
    // A light that is off counts 0, one without "bri" counts 1: (200 + 0 + 1) / 3.
    EXPECT_DOUBLE_EQ(gradient->GetBrightnessState(), 201.0 / 3.0 / 254.0);
    EXPECT_EQ(gradient->GetLights()->at(7)->GetColor(), Color::FromXY(0, 0, 0, 254));
    EXPECT_FALSE(gradient->IsActive());
    EXPECT_EQ(gradient->GetOwner(), "");
    EXPECT_EQ(gradient->GetProxyNode().name, "Hall bridge");
    EXPECT_EQ(gradient->GetProxyNode().model, "KWZ002");
    EXPECT_TRUE(gradient->GetOnState());
}

TEST_F(V1ConfigParserTest, TwoGradientStripsShareTheSevenChannels)
{
    const char* config = R"({"config": {}, "lights": {
        "1": {"name": "A", "modelid": "MRV001", "state": {"on": true, "bri": 100, "xy": [0.1, 0.1]}},
        "2": {"name": "B", "modelid": "MRV003", "state": {"on": true, "bri": 100, "xy": [0.2, 0.2]}}},
        "groups": {"9": {"type": "Entertainment", "locations": {"1": [0, 0, 0], "2": [0, 0, 0]}}}})";
    V1ConfigParser parser(false);
    ASSERT_TRUE(parser.ProcessConfigResponse(config, 1, bridge));
    const GroupPtr group = Group("9");
    ASSERT_EQ(group->GetLights()->size(), 7u);
    EXPECT_EQ(group->GetLights()->at(0)->GetName(), "B");
    EXPECT_EQ(group->GetPhysicalLights()->size(), 2u);
}

TEST_F(V1ConfigParserTest, ScenesAttachByTheGroupNumberOfTheirAppData)
{
    V1ConfigParser parser(false);
    ASSERT_TRUE(parser.ProcessConfigResponse(FullConfig, 1, bridge));
    ASSERT_EQ(Group("3")->GetScenes()->size(), 1u);
    const ScenePtr scene = Group("3")->GetScenes()->at(0);
    EXPECT_EQ(scene->GetId(), "");
    EXPECT_EQ(scene->GetTag(), "s-a");
    EXPECT_EQ(scene->GetName(), "Evening");
    EXPECT_EQ(scene->GetAppData(), "abc_r03_d01");
    ASSERT_EQ(Group("4")->GetScenes()->size(), 1u);
    EXPECT_EQ(Group("4")->GetScenes()->at(0)->GetTag(), "s-d");
    // A stream with "active" but no "owner" leaves the group inactive.
    EXPECT_FALSE(Group("7")->IsActive());
    EXPECT_EQ(Group("7")->GetClassType(), GROUPCLASS_OTHER);
}

TEST_F(V1ConfigParserTest, AnswerChecks)
{
    struct Case {
        const char* body;
        int type;
        bool result;
        bool authorized;
        bool validIp;
    } cases[] = {
        {R"([{"error": {"type": 1}}])", 1, false, false, true},
        {R"([{"error": {"type": 3}}])", 1, false, true, false},
        {R"([{"success": {}}, {"error": {"type": 1}}])", 1, false, false, true},
        {R"([{"error": {}}])", 1, false, true, false},
        {"plain text", 1, false, true, false},
        {"", 1, false, true, false},
        {R"({"config": {"name": "x")", 1, false, true, false},
        {R"({"lights": {}, "groups": {}})", 1, false, true, false},
        {R"({"config": {}, "groups": {}})", 1, false, true, false},
        {R"({"config": {}, "groups": {}, "lights": {}})", 1, true, true, true},
        {R"({"name": "small"})", 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        bridge.SetIsAuthorized(true);
        bridge.SetIsValidIp(true);
        V1ConfigParser parser(false);
        EXPECT_EQ(parser.ProcessConfigResponse(c.body, c.type, bridge), c.result);
        EXPECT_EQ(bridge.IsAuthorized(), c.authorized);
        EXPECT_EQ(bridge.IsValidIp(), c.validIp);
    }
}

TEST_F(V1ConfigParserTest, SmallConfigurationModelFallbackAndDefaults)
{
    struct Case {
        const char* body;
        const char* model;
    } cases[] = {
        {R"({"apiversion": "1.7.0"})", "KWZ001"},
        {R"({"apiversion": "1.8.0"})", ""},
        {R"({"apiversion": "1.7"})", ""},
        {R"({"apiversion": "1.7.0", "modelid": "KWZ002"})", "KWZ002"},
    };
    for (const Case& c : cases) {
        bridge.SetSwversion("stale");
        V1ConfigParser parser(false);
        ASSERT_TRUE(parser.ProcessConfigResponse(c.body, 0, bridge));
        EXPECT_EQ(bridge.GetModelId(), c.model) << c.body;
        EXPECT_EQ(bridge.GetSwversion(), "");
    }
}

TEST_F(V1ConfigParserTest, BusyRules)
{
    struct Case {
        const char* streaming;
        bool activationOverride;
        bool selectedActive;
        bool busy;
    } cases[] = {
        {R"({"total": 1, "available": 0})", false, true, true},
        {R"({"total": 1, "available": 0})", true, true, false},
        {R"({"total": 1, "available": 0})", true, false, true},
        {R"({"total": 1, "available": 1})", false, false, false},
        {R"({"total": 1})", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streaming);
        const std::string body = std::string(R"({"config": {}, "lights": {}, "groups": {"1": {"type": "Entertainment",
            "stream": {"active": )") + (c.selectedActive ? "true" : "false") +
            R"(, "owner": "someone"}}}, "capabilities": {"streaming": )" + c.streaming + "}}";
        bridge.SetIsBusy(!c.busy);
        bridge.SetSelectedGroup("1");
        V1ConfigParser parser(c.activationOverride);
        ASSERT_TRUE(parser.ProcessConfigResponse(body, 1, bridge));
        EXPECT_EQ(bridge.IsBusy(), c.busy);
    }
}

TEST_F(V1ConfigParserTest, GroupListIsReplacedNotMerged)
{
    V1ConfigParser parser(false);
    ASSERT_TRUE(parser.ProcessConfigResponse(FullConfig, 1, bridge));
    ASSERT_TRUE(parser.ProcessConfigResponse(R"({"config": {}, "lights": {}, "groups": {}})", 1, bridge));
    EXPECT_TRUE(bridge.GetGroups()->empty());
}

} // namespace

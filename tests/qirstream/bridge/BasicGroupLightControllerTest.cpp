#include "BridgeSimSupport.h"

#include "qirstream/bridge/BasicGroupLightController.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"

#include <gtest/gtest.h>

namespace qirstream {
namespace {

using corvane::test::SimBridge;

class BasicGroupLightControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        sim.ClearRequests();
    }

    GroupPtr MakeGroup(const std::string& id, const std::vector<std::string>& lightIds) {
        auto group = std::make_shared<Group>();
        group->SetId(id);
        auto lights = std::make_shared<LightList>();
        for (const auto& lightId : lightIds) {
            auto light = std::make_shared<Light>();
            light->SetId(lightId);
            lights->push_back(light);
        }
        group->SetPhysicalLights(lights);
        return group;
    }

    std::shared_ptr<Bridge> V1Bridge() {
        auto bridge = corvane::test::PairedBridge(sim, false);
        bridge->SetGroups(std::make_shared<GroupList>(GroupList{MakeGroup("200", {"1", "2", "3"})}));
        bridge->SetSelectedGroup("200");
        return bridge;
    }

    // A version 2 bridge whose selected group holds the simulator's three lights, and a second
    // group sharing the first light.
    std::shared_ptr<Bridge> V2Bridge() {
        auto bridge = corvane::test::PairedBridge(sim, true);
        lightIds = {sim.V2Id("lights", "1"), sim.V2Id("lights", "2"), sim.V2Id("lights", "3")};
        other = MakeGroup("other", {lightIds[0], "elsewhere"});
        bridge->SetGroups(std::make_shared<GroupList>(GroupList{MakeGroup("area", lightIds), other}));
        bridge->SetSelectedGroup("area");
        return bridge;
    }

    std::vector<std::string> Bodies(const std::string& targetPrefix) const {
        std::vector<std::string> bodies;
        for (const auto& request : sim.Requests()) {
            EXPECT_EQ(request.method, "PUT");
            EXPECT_EQ(request.target.rfind(targetPrefix, 0), 0u) << request.target;
            bodies.push_back(request.body);
        }
        return bodies;
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    BasicGroupLightController controller{std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>())};
    std::vector<std::string> lightIds;
    GroupPtr other;
};

TEST_F(BasicGroupLightControllerTest, Version1BodiesInOrder) {
    controller.SetActiveBridge(V1Bridge());
    controller.SetOn(true);
    controller.SetBrightness(1.0);
    controller.SetBrightness(0.25);
    controller.SetColor(0.3, 0.3);
    controller.SetPreset(IBasicGroupLightController::LIGHT_PRESET_0, false);
    controller.SetBrightnessAndColor(0.5, 0.3, 0.3, true);
    controller.SetPreset(static_cast<IBasicGroupLightController::LightPreset>(4), false);
    controller.SetScene("Sc3neRelax00001");
    const std::string prefix = std::string("/api/") + corvane::test::simUser + "/groups/200/action";
    EXPECT_EQ(Bodies(prefix), (std::vector<std::string>{
                                  R"({"on":true})",
                                  R"({"bri":254})",
                                  R"({"bri":64})",
                                  R"({"xy":[0.3,0.3]})",
                                  R"({"on":true,"bri":144,"xy":[0.5018,0.4152]})",
                                  R"({"bri":127,"xy":[0.3,0.3]})",
                                  R"({"scene":"Sc3neRelax00001"})",
                              }));
}

TEST_F(BasicGroupLightControllerTest, Version2BodiesPerLightAndModel) {
    auto bridge = V2Bridge();
    controller.SetActiveBridge(bridge);
    controller.SetOn(false);
    controller.SetBrightness(0.567);
    controller.SetBrightnessAndColor(1.0, 0.369, 0.3719, false);
    controller.SetScene("Sc3neRelax00001");  // nothing on a version 2 bridge

    const std::vector<std::string> perLight = {
        R"({"on":{"on":false}})",
        R"({"dimming":{"brightness":56.7}})",
        R"({"color":{"xy":{"x":0.369,"y":0.3719}},"dimming":{"brightness":100},"on":{"on":true}})",
    };
    const auto logged = sim.Requests();
    ASSERT_EQ(logged.size(), 9u);
    for (std::size_t i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i].target, "/vorn/v2/resource/light/" + lightIds[i % 3]);
        EXPECT_EQ(logged[i].body, perLight[i / 3]);
    }
    GroupPtr selected = bridge->FindGroup("area");
    EXPECT_FALSE(selected->GetOnState());
    EXPECT_DOUBLE_EQ(selected->GetBrightnessState(), 1.0);
    EXPECT_DOUBLE_EQ(selected->GetPhysicalLights()->front()->GetBrightness(), 100.0);
    // The other group follows its shared light only.
    const auto otherLights = *other->GetPhysicalLights();
    EXPECT_DOUBLE_EQ(otherLights[0]->GetBrightness(), 100.0);
    EXPECT_DOUBLE_EQ(other->GetBrightnessState(), 1.0);
    EXPECT_DOUBLE_EQ(otherLights[1]->GetBrightness(), 0.0);
}

TEST_F(BasicGroupLightControllerTest, NothingIsSentWithoutAReadyBridge) {
    controller.SetOn(true);
    controller.SetScene("x");
    auto unauthorised = V1Bridge();
    unauthorised->SetIsAuthorized(false);
    controller.SetActiveBridge(unauthorised);
    controller.SetOn(true);
    auto unknownGroup = V1Bridge();
    unknownGroup->SetSelectedGroup("999");
    controller.SetActiveBridge(unknownGroup);
    controller.SetBrightness(0.5);
    controller.SetScene("x");
    EXPECT_TRUE(sim.Requests().empty());
}

TEST(BasicGroupLightControllerModel, SyncCopiesColourOnlyWhenNotBlack) {
    BasicGroupLightController controller(nullptr);
    auto target = std::make_shared<Group>();
    auto lights = std::make_shared<LightList>();
    for (const char* id : {"a", "b", "c"}) {
        auto light = std::make_shared<Light>();
        light->SetId(id);
        light->SetColor(Color(0.1, 0.2, 0.3));
        lights->push_back(light);
    }
    (*lights)[2]->SetReachable(false);
    target->SetPhysicalLights(lights);

    auto black = std::make_shared<Light>();
    black->SetId("a");
    black->SetColor(Color(0, 0, 0));
    black->SetOn(true);
    black->SetGradient({Color(1, 0, 0)});
    auto red = std::make_shared<Light>();
    red->SetId("b");
    red->SetColor(Color(1, 0, 0));
    auto unreachable = std::make_shared<Light>();
    unreachable->SetId("c");
    unreachable->SetColor(Color(0, 1, 0));
    unreachable->SetOn(true);
    controller.SyncGroupLightStates(target, {black, red, unreachable}, true);

    EXPECT_EQ((*lights)[0]->GetColor(), Color(0.1, 0.2, 0.3));
    EXPECT_EQ((*lights)[0]->GetGradient().size(), 1u);
    EXPECT_TRUE((*lights)[0]->IsOn());
    EXPECT_EQ((*lights)[1]->GetColor(), Color(1, 0, 0));
    double luminance = 0, x = 0, y = 0;
    Color(1, 0, 0).GetXY(luminance, x, y);
    EXPECT_DOUBLE_EQ((*lights)[1]->GetBrightness(), luminance);
    // Only reachable matches count: a (brightness 0, on) and b (red's luminance, off).
    EXPECT_TRUE(target->GetOnState());
    EXPECT_DOUBLE_EQ(target->GetBrightnessState(), (0 + luminance / 100) / 2);
}

}  // namespace
}  // namespace qirstream

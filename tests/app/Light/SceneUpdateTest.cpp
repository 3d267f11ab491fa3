// An edited scene: the model's copy takes the new states at once, so that a recall right after the
// update colours the zone's lights with them, while other threads read the scene.

#include "LightSimRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace Qir {
namespace {

using namespace Qir::test;
using corvane::test::Eventually;

class SceneUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        model = MakeSimModel(sim);
        ASSERT_FALSE(model.zone->GetId().empty());
        sceneId = sim.V2Id("scenes", "Sc3neRelax00001");
        ASSERT_FALSE(sceneId.empty());
        scene = std::make_shared<qirstream::Scene>(sceneId, "Sc3neRelax00001", "Relax", "", "");
        scene->SetLights(MakeLights(model.lightIds));
        model.zone->SetScenes(std::make_shared<qirstream::SceneList>(qirstream::SceneList{scene}));
        controller.SetActiveBridge(model.bridge);
    }

    // Each light's CIE xy as the model holds it.
    static std::pair<double, double> XYOf(const qirstream::Light& light) {
        double brightness = 0.0, x = 0.0, y = 0.0;
        light.GetColor().GetXY(brightness, x, y);
        return {x, y};
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    SimModel model;
    std::string sceneId;
    qirstream::ScenePtr scene;
    QirGroupLightController controller{MakeBridgeHttpClient(), {}};
};

TEST_F(SceneUpdateTest, ARecallAfterAnUpdateGivesTheZoneTheNewStatesWhileOthersReadTheScene) {
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (reading) {
            const auto lights = scene->GetLights();
            for (const auto& light : *lights)
                reads += light->GetColor().GetR() >= 0.0 && light->GetBrightness() >= 0.0 && !scene->GetName().empty();
        }
    });
    // While the scene is read: green and red by turns for the first light, the second one switched
    // off; the last update (red) holds.
    ASSERT_TRUE(Eventually([&] { return reads > 0; }));
    SceneLightStates states;
    for (int round = 0; round < 40; ++round) {
        const std::pair<float, float> xy = round % 2 == 0 ? std::pair{0.17f, 0.7f} : std::pair{0.64f, 0.33f};
        states[model.lightIds[0]] = SceneLightState{70.0f, {xy}, true};
        states[model.lightIds[1]] = SceneLightState{30.0f, {{0.3f, 0.3f}}, false};
        controller.UpdateScene(sceneId, states, "Evening");
    }
    reading = false;
    reader.join();

    EXPECT_EQ(scene->GetName(), "Evening");
    const auto lights = scene->GetLights();
    ASSERT_EQ(lights->size(), 3u);
    EXPECT_NEAR(XYOf(*lights->at(0)).first, 0.64, 0.002);
    EXPECT_NEAR(XYOf(*lights->at(0)).second, 0.33, 0.002);
    EXPECT_DOUBLE_EQ(lights->at(0)->GetBrightness(), 70.0);
    EXPECT_FALSE(lights->at(1)->IsOn());
    EXPECT_EQ(lights->at(2)->GetBrightness(), 50.0) << "a light the update leaves out keeps its state";

    controller.RecallScene(model.zone->GetId(), sceneId);
    const auto zoneLights = model.zone->GetPhysicalLights();
    const auto& zoneLight = *zoneLights->at(0);
    EXPECT_NEAR(XYOf(zoneLight).first, 0.64, 0.002);
    EXPECT_NEAR(XYOf(zoneLight).second, 0.33, 0.002);
    EXPECT_FALSE(model.zone->GetPhysicalLights()->at(1)->IsOn());

    // The bridge keeps the last update and recalls it.
    controller.Stop();
    const auto lamp = sim.State().get("lights").at(0).get("xy");
    EXPECT_NEAR(lamp.at(0).as_float(), 0.64, 0.002);
    EXPECT_NEAR(lamp.at(1).as_float(), 0.33, 0.002);
}

}  // namespace
}  // namespace Qir

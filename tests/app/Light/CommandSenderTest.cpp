#include "LightSimRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Qir {
namespace {

using namespace Qir::test;
using corvane::test::Eventually;

class CommandSenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        model = MakeSimModel(sim);
        ASSERT_FALSE(model.zone->GetId().empty());
        sim.ClearRequests();
    }

    // Holds the next PUT to `path` at the simulator for `ms`; returns once it has arrived there.
    void SlowDown(const std::string& path, int ms) {
        ASSERT_EQ(sim.Control("POST", "/control/faults",
                              R"({"method":"PUT","path":")" + path + R"(","delay_ms":)" + std::to_string(ms) +
                                  R"(,"count":1})"),
                  200);
    }

    void WaitUntilArrived(std::size_t count) {
        ASSERT_TRUE(Eventually([&] { return ResourceWrites(sim).size() >= count; }));
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    SimModel model;
    QirGroupLightController controller{MakeBridgeHttpClient(), {}};
};

TEST_F(CommandSenderTest, ThreeBrightnessCommandsDuringASlowRequestEndInOneRequestWithTheLastValue) {
    controller.SetActiveBridge(model.bridge);
    const std::string slow = Root() + "/light/" + model.lightIds[2];
    SlowDown(slow, 700);
    controller.SetLightOn("", model.lightIds[2], true);
    WaitUntilArrived(1);

    controller.SetLightBrightness("", model.lightIds[0], 0.1);
    controller.SetLightColor("", model.lightIds[1], 0.3, 0.4);
    controller.SetLightBrightness("", model.lightIds[0], 0.2);
    controller.SetLightBrightness("", model.lightIds[0], 0.35);
    controller.Stop();

    const auto writes = ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].target, slow);
    EXPECT_EQ(writes[1].target, Root() + "/light/" + model.lightIds[0]);
    EXPECT_EQ(writes[1].body, R"({"dimming":{"brightness":35}})");
    EXPECT_EQ(writes[2].target, Root() + "/light/" + model.lightIds[1]);
    EXPECT_EQ(writes[2].body, R"({"color":{"xy":{"x":0.3,"y":0.4}}})");
    const auto state = sim.State();
    EXPECT_DOUBLE_EQ(state.get("lights").at(0).get("brightness").as_float(), 35.0);
}

TEST_F(CommandSenderTest, OnThenBriForAVersion1GroupReachTheBridgeInOneBody) {
    auto bridge = corvane::test::PairedBridge(sim, false);
    auto group = std::make_shared<qirstream::Group>();
    group->SetId("200");
    group->SetPhysicalLights(MakeLights({"1", "2", "3"}));
    bridge->SetGroups(std::make_shared<qirstream::GroupList>(qirstream::GroupList{group}));
    bridge->SetSelectedGroup("200");
    controller.SetActiveBridge(bridge);

    const std::string action = std::string("/api/") + corvane::test::simUser + "/groups/200/action";
    SlowDown(action, 500);
    controller.SetBrightness(1.0);  // in flight while the next two wait
    WaitUntilArrived(1);
    controller.SetOn(true);
    controller.SetBrightness(0.5);
    controller.Stop();

    const auto writes = ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].target, action);
    EXPECT_EQ(writes[1].body, R"({"on":true,"bri":127})");
    const auto state = sim.State();
    for (const auto& light : state.get("lights")) {
        EXPECT_TRUE(light.get("on").as_bool());
        EXPECT_NEAR(light.get("brightness").as_float(), 50.0, 0.5);
    }
}

TEST_F(CommandSenderTest, ZoneNameArchetypeAndLightsQueuedTogetherAllReachTheZone) {
    controller.SetActiveBridge(model.bridge);
    SlowDown(Root() + "/light/" + model.lightIds[0], 400);
    controller.SetLightOn("", model.lightIds[0], true);
    WaitUntilArrived(1);
    controller.UpdateZoneLights(model.zone->GetId(), {model.lightIds[0], model.lightIds[1]});
    controller.RenameZone(model.zone->GetId(), "TV area");
    controller.SetZoneArchetype(model.zone->GetId(), 0);
    controller.Stop();

    const auto writes = ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].target, Root() + "/zone/" + model.zone->GetId());
    EXPECT_EQ(writes[1].body, R"({"children":[{"rid":")" + model.lightIds[0] + R"(","rtype":"light"},{"rid":")" +
                                  model.lightIds[1] + R"(","rtype":"light"}],"metadata":{"name":"TV area","archetype":"computer"}})");
    const auto zone = FetchResources(model.bridge, "zone").at(0);
    EXPECT_EQ(zone.get("metadata").get("name").as_string(), "TV area");
    EXPECT_EQ(zone.get("metadata").get("archetype").as_string(), "computer");
    EXPECT_EQ(zone.get("children").size(), 2u);
    EXPECT_EQ(model.zone->GetName(), "TV area");
}

TEST_F(CommandSenderTest, StopSendsEverythingQueuedButStopWithinDropsWhatIsLeftAtTheDeadline) {
    controller.SetActiveBridge(model.bridge);
    for (int i = 0; i < 5; ++i) {
        controller.SetLightOn("", "light-" + std::to_string(i), true);
    }
    controller.Stop();
    EXPECT_EQ(ResourceWrites(sim).size(), 5u);

    sim.ClearRequests();
    QirGroupLightController late(MakeBridgeHttpClient(), {});
    late.SetActiveBridge(model.bridge);
    SlowDown(Root() + "/light/" + model.lightIds[0], 800);
    late.SetLightOn("", model.lightIds[0], true);
    WaitUntilArrived(1);
    for (int i = 0; i < 5; ++i) {
        late.SetLightOn("", "light-" + std::to_string(i), true);
    }
    const auto start = std::chrono::steady_clock::now();
    late.StopWithin(std::chrono::milliseconds(50));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(ResourceWrites(sim).size(), 1u);
}

// At a quit the sender goes on while the bridge answers, however slowly, also past a command it
// refuses; it gives up what is left once a command gets no answer (every attempt reset, none within
// the command limit), or at the cap.
TEST_F(CommandSenderTest, StopWhileAnsweredSendsToASlowBridgeButGivesUpWithoutAnAnswerOrAtTheLimits) {
    using std::chrono::milliseconds;
    constexpr int unknown = -1;
    const struct {
        const char* name;
        std::string firstFault;  // for the first light's command
        int heldMs;              // every other light command is answered this much later
        milliseconds cap;
        milliseconds commandLimit;
        std::size_t fewest;  // commands for the other two lights that reach the bridge
        std::size_t most;
        int leftOn;  // lights still on at the end, of the two that were on
    } cases[] = {
        {"slow", R"("delay_ms":300,"count":1)", 300, milliseconds(4000), milliseconds(1500), 2, 2, 0},
        {"first refused", R"("delay_ms":300,"status":503,"count":1)", 300, milliseconds(4000), milliseconds(1500), 2,
         2, 1},
        {"first reset at every attempt", R"("action":"reset")", 300, milliseconds(4000), milliseconds(1500), 0, 0, 2},
        {"first never answered", R"("action":"hang","count":1)", 0, milliseconds(60000), milliseconds(500), 0, 0, 2},
        {"slower than the cap", R"("delay_ms":600,"count":1)", 600, milliseconds(1000), milliseconds(5000), 0, 1,
         unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.Reset();
        model = MakeSimModel(sim);
        sim.ClearRequests();
        QirGroupLightController quitting(MakeBridgeHttpClient(), {});
        quitting.SetActiveBridge(model.bridge);
        const std::string first = Root() + "/light/" + model.lightIds[0];
        ASSERT_EQ(sim.Control("POST", "/control/faults",
                              R"({"method":"PUT","path":")" + first + R"(",)" + c.firstFault + "}"),
                  200);
        if (c.heldMs > 0) {
            ASSERT_EQ(sim.Control("POST", "/control/faults",
                                  R"({"method":"PUT","path":")" + Root() + R"(/light/*","delay_ms":)" +
                                      std::to_string(c.heldMs) + "}"),
                      200);
        }
        for (const auto& light : model.lightIds) {
            quitting.SetLightOn("", light, false);
        }
        WaitUntilArrived(1);
        const auto start = std::chrono::steady_clock::now();
        quitting.StopWhileAnswered(c.cap, c.commandLimit);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        std::size_t others = 0;
        for (const auto& write : ResourceWrites(sim)) {
            others += write.target != first ? 1 : 0;
        }
        EXPECT_GE(others, c.fewest);
        EXPECT_LE(others, c.most);
        if (c.leftOn != unknown) {
            int on = 0;
            const auto state = sim.State();
            for (const auto& light : state.get("lights")) {
                on += light.get("on").as_bool() ? 1 : 0;
            }
            EXPECT_EQ(on, c.leftOn);
        }
    }
}

TEST_F(CommandSenderTest, GroupedLightAndLightBodiesKeepTheirNumberKinds) {
    controller.SetActiveBridge(model.bridge);
    SlowDown(Root() + "/light/" + model.lightIds[2], 300);
    controller.SetLightOn("", model.lightIds[2], false);
    WaitUntilArrived(1);
    controller.SetZoneBrightness(model.zone->GetId(), 0.125);
    controller.SetLightBrightness("", model.lightIds[0], 0.125);
    controller.SetZoneOn(model.zone->GetId(), false);
    controller.Stop();
    const auto writes = ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].target, Root() + "/grouped_light/" + model.zone->GetGroupedLightId());
    EXPECT_EQ(writes[1].body, R"({"dimming":{"brightness":13},"on":{"on":false}})");
    EXPECT_EQ(writes[2].body, R"({"dimming":{"brightness":12.5}})");
    const auto state = sim.State();
    for (const auto& light : state.get("lights")) {
        EXPECT_FALSE(light.get("on").as_bool());
    }
    EXPECT_FALSE(model.zone->GetOnState());
    EXPECT_DOUBLE_EQ(model.zone->GetBrightnessState(), 0.125);
}

TEST_F(CommandSenderTest, ZoneCreationReturnsTheBridgesIdOrNothingOnAnErrorAnswer) {
    controller.SetActiveBridge(model.bridge);
    auto group = std::make_shared<qirstream::Group>();
    group->SetName("TV area");
    group->SetPhysicalLights(MakeLights({model.lightIds[0], model.lightIds[1], model.lightIds[0]}));

    const std::string zoneId = controller.CreateZone(group);
    ASSERT_FALSE(zoneId.empty());
    const auto writes = ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "POST");
    EXPECT_EQ(writes[0].body, R"({"metadata":{"name":"TV area","archetype":"computer"},"children":[{"rid":")" +
                                  model.lightIds[0] + R"(","rtype":"light"},{"rid":")" + model.lightIds[1] +
                                  R"(","rtype":"light"}]})");
    bool listed = false;
    for (const auto& zone : FetchResources(model.bridge, "zone")) {
        listed = listed || zone.get("id").as_string() == zoneId;
    }
    EXPECT_TRUE(listed);

    const struct {
        const char* answer;
        bool expectId;
    } answers[] = {
        {R"({"errors":[{"description":"no room"}],"data":[]})", false},
        {R"({"errors":[],"data":[{"rid":"zone-from-answer","rtype":"zone"}]})", true},
        {R"({"errors":[]})", false},
        {R"({"errors":[],"data":[]})", false},
        {"not json", false},
    };
    for (const auto& answer : answers) {
        ASSERT_EQ(sim.Control("POST", "/control/faults",
                              std::string(R"({"method":"POST","path":")") + Root() + R"(/zone","status":200,"count":1,"body":)" +
                                  support::JSONNode::make_string("", answer.answer).write() + "}"),
                  200);
        EXPECT_EQ(controller.CreateZone(group), answer.expectId ? "zone-from-answer" : "") << answer.answer;
    }
    controller.DeleteZone(zoneId, false);  // unknown to the model: nothing is sent
    model.bridge->GetZones()->push_back(std::make_shared<qirstream::Zone>());
    model.bridge->GetZones()->back()->SetId(zoneId);
    controller.DeleteZone(zoneId, false);
    const auto last = ResourceWrites(sim).back();
    EXPECT_EQ(last.method, "DELETE");
    EXPECT_EQ(last.target, Root() + "/zone/" + zoneId);
    EXPECT_EQ(FetchResources(model.bridge, "zone").size(), 1u);
}

TEST_F(CommandSenderTest, ScenesAreCreatedRecalledAndDeletedOnTheBridge) {
    controller.SetActiveBridge(model.bridge);
    SceneLightStates states;
    states[model.lightIds[0]] = SceneLightState{40.0f, {{0.25f, 0.5f}}, true};
    states[model.lightIds[1]] = SceneLightState{60.0f, {{0.25f, 0.5f}, {0.5f, 0.25f}}, false};
    controller.CreateScene(model.zone->GetId(), "Evening", states, "");
    std::string sceneId;
    for (const auto& scene : FetchResources(model.bridge, "scene")) {
        if (scene.get("metadata").get("name").as_string() == "Evening") {
            sceneId = scene.get("id").as_string();
        }
    }
    ASSERT_FALSE(sceneId.empty());
    const std::string created = ResourceWrites(sim).back().body;
    EXPECT_NE(created.find(R"("action":{"color":{"xy":{"x":0.25,"y":0.5}},"dimming":{"brightness":40},"on":{"on":true}})"),
              std::string::npos)
        << created;
    EXPECT_NE(created.find(R"("gradient":{"points":[)"), std::string::npos) << created;
    EXPECT_NE(created.find(R"("group":{"rid":")" + model.zone->GetId() + R"(","rtype":"zone"})"), std::string::npos);
    EXPECT_EQ(created.find("image"), std::string::npos);

    controller.RecallDynamicScene("", sceneId);
    controller.DeleteScene(sceneId);
    controller.Stop();
    const auto writes = ResourceWrites(sim);
    EXPECT_EQ(writes[writes.size() - 2].body, R"({"recall":{"action":"dynamic_palette"}})");
    EXPECT_EQ(writes.back().method, "DELETE");
    EXPECT_EQ(writes.back().target, Root() + "/scene/" + sceneId);
    EXPECT_EQ(sim.State().get("lights").at(1).get("on").as_bool(), false);
    for (const auto& scene : FetchResources(model.bridge, "scene")) {
        EXPECT_NE(scene.get("id").as_string(), sceneId);
    }
}

}  // namespace
}  // namespace Qir

namespace Qir {
namespace {

// The application's built-in scenes, as the application object hands them out.
class SceneTable : public Core::ICoreHandler {
public:
    void OnAudioError(int) override {}
    Util::TRect<int> GetCaptureZone() override { return {}; }
    void GetSceneLightData(Core::SceneLightData& scenes) override {
        ++requests;
        scenes["built-in"] = {{0.5f, 0.1f, 0.2f}, {1.0f, 0.3f, 0.4f}};
    }
    int requests = 0;
};

TEST_F(CommandSenderTest, BuiltInScenesColourTheLightsFromLeftToRightAndOthersAreNotSentToVersion2Bridges) {
    auto table = std::make_shared<SceneTable>();
    QirGroupLightController withScenes(MakeBridgeHttpClient(), table);
    withScenes.SetActiveBridge(model.bridge);
    // MakeLights puts the three lights at X = -0.5, 0 and 0.5; list them out of that order.
    const auto physical = model.area->GetPhysicalLights();
    auto& lights = *physical;
    std::swap(lights[0], lights[2]);
    withScenes.SetScene("built-in");
    withScenes.SetScene("not-a-built-in-scene");
    withScenes.Stop();
    EXPECT_EQ(table->requests, 1);

    const auto writes = ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 3u);
    const std::vector<std::string> expected = {
        R"({"dimming":{"brightness":50},"on":{"on":true},"color":{"xy":{"x":0.1,"y":0.2}}})",
        R"({"dimming":{"brightness":100},"on":{"on":true},"color":{"xy":{"x":0.3,"y":0.4}}})",
        R"({"dimming":{"brightness":50},"on":{"on":true},"color":{"xy":{"x":0.1,"y":0.2}}})",
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].target, Root() + "/light/" + model.lightIds[i]);
        EXPECT_EQ(writes[i].body, expected[i]);
    }
    EXPECT_TRUE(model.area->GetOnState());
    EXPECT_DOUBLE_EQ(model.area->GetBrightnessState(), (0.5 + 1.0 + 0.5) / 3);
}

TEST_F(CommandSenderTest, WhenTheApplicationIsGoneNoBuiltInSceneIsKnownAndNothingIsSent) {
    std::weak_ptr<Core::ICoreHandler> gone;
    {
        auto shortLived = std::make_shared<SceneTable>();
        gone = shortLived;
    }
    QirGroupLightController noScenes(MakeBridgeHttpClient(), gone);
    noScenes.SetActiveBridge(model.bridge);
    noScenes.SetScene("built-in");
    noScenes.Stop();
    EXPECT_TRUE(ResourceWrites(sim).empty());
}

}  // namespace
}  // namespace Qir

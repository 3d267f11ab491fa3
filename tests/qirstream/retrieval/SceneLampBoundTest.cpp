// Each lamp of a scene is a light of its own in the model: the scenes together keep a bounded
// number of lamps. A scene that would go past it is left out (or, announced again or updated, keeps
// what it held), with a line; a scene that holds fewer lamps, a deleted one and a deleted zone's
// scenes leave room for others.

#include "RecordingHandlerHost.h"
#include "common/log/LogSinkCapture.h"

#include "qirstream/retrieval/GroupResourceHandlers.h"
#include "qirstream/retrieval/LightResourceHandlers.h"
#include "qirstream/retrieval/ResourceLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace qirstream {
namespace {

using support::JSONNode;

constexpr std::size_t kLamps = 128;
// Scenes of kLamps lamps that fill the bound.
constexpr std::size_t kFullScenes = ResourceLimits::MaxSceneLamps / kLamps;

JSONNode SceneOf(const std::string& id, const std::string& zone, std::size_t lamps) {
    std::string actions;
    for (std::size_t lamp = 0; lamp < lamps; ++lamp) {
        actions += std::string(lamp ? "," : "") + R"({"target":{"rid":"l)" + std::to_string(lamp) +
                   R"(","rtype":"light"},"action":{"on":{"on":true}}})";
    }
    return JSONNode::parse(R"({"id":")" + id + R"(","id_v1":"/scenes/)" + id +
                           R"(","type":"scene","metadata":{"name":"S","image":{"rid":"i"}},"group":{"rid":")" + zone +
                           R"(","rtype":"zone"},"actions":[)" + actions + "]}");
}

class SceneLampBoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t lamp = 0; lamp < kLamps; ++lamp) {
            const std::string id = std::to_string(lamp);
            lights.AddLight(JSONNode::parse(R"({"id":"l)" + id + R"(","id_v1":"/lights/)" + id + R"("})"));
        }
        for (const char* zone : {"z1", "z2"}) {
            groups.AddZone(JSONNode::parse(R"({"id":")" + std::string(zone) + R"(","metadata":{"name":"Z"}})"));
        }
    }

    void Add(const std::string& id, const std::string& zone, std::size_t lamps) {
        groups.AddScene(SceneOf(id, zone, lamps));
    }

    // The lamps of the scene in the zone; -1 when the zone does not hold it.
    long long LampsOf(const std::string& id, const std::string& zone) const {
        const ScenePtr scene = host.bridge->FindZone(zone)->GetScene(id);
        return scene ? static_cast<long long>(scene->GetLights()->size()) : -1;
    }

    std::size_t LampsHeld() const {
        std::size_t held = 0;
        const ZoneListPtr zones = host.bridge->GetZones();
        for (const ZonePtr& zone : *zones) {
            const SceneListPtr scenes = zone->GetScenes();
            for (const ScenePtr& scene : *scenes) {
                held += scene->GetLights()->size();
            }
        }
        return held;
    }

    corvane::test::LogSinkCapture log;
    test::RecordingHandlerHost host;
    ResourceStores stores;
    LightResourceHandlers lights{stores, host};
    GroupResourceHandlers groups{stores, host, false};
};

TEST_F(SceneLampBoundTest, ScenesKeepTheirLampsWithinTheBoundTogether) {
    for (std::size_t scene = 1; scene <= kFullScenes; ++scene) {
        Add("s" + std::to_string(scene), "z1", kLamps);
    }
    ASSERT_EQ(LampsHeld(), ResourceLimits::MaxSceneLamps);
    Add("over", "z1", 1);
    EXPECT_EQ(LampsOf("over", "z1"), -1);
    stores.limits.ReportLeftOut();
    EXPECT_TRUE(log.contains("1 scene resources left out: together they keep at most 32768 lamps"));

    // A scene announced again with fewer lamps leaves room; one updated or announced again with more
    // than there is room for keeps what it held.
    Add("s1", "z1", kLamps / 2);
    Add("half", "z1", kLamps / 2);
    EXPECT_EQ(LampsOf("half", "z1"), static_cast<long long>(kLamps / 2));
    groups.UpdateScene(SceneOf("s1", "z1", kLamps));
    EXPECT_EQ(LampsOf("s1", "z1"), static_cast<long long>(kLamps / 2));
    Add("half", "z1", kLamps);
    EXPECT_EQ(LampsOf("half", "z1"), static_cast<long long>(kLamps / 2));
    Add("over", "z1", 1);
    EXPECT_EQ(LampsOf("over", "z1"), -1);

    // A scene that moves to another zone takes its lamps along.
    Add("s3", "z2", kLamps);
    EXPECT_EQ(LampsOf("s3", "z1"), -1);
    EXPECT_EQ(LampsOf("s3", "z2"), static_cast<long long>(kLamps));
    Add("over", "z2", 1);
    EXPECT_EQ(LampsOf("over", "z2"), -1);

    groups.DeleteScene(SceneOf("s4", "z1", 0));
    Add("after delete", "z1", kLamps);
    EXPECT_EQ(LampsOf("after delete", "z1"), static_cast<long long>(kLamps));
    EXPECT_EQ(LampsHeld(), ResourceLimits::MaxSceneLamps);

    // The zone's scenes leave with it: all but s3 in z2.
    groups.DeleteZone(JSONNode::parse(R"({"id":"z1"})"));
    for (std::size_t scene = 1; scene < kFullScenes; ++scene) {
        Add("z2-" + std::to_string(scene), "z2", kLamps);
    }
    EXPECT_EQ(LampsHeld(), ResourceLimits::MaxSceneLamps);
    EXPECT_EQ(LampsOf("z2-" + std::to_string(kFullScenes - 1), "z2"), static_cast<long long>(kLamps));
    Add("over", "z2", 1);
    EXPECT_EQ(LampsOf("over", "z2"), -1);
}

}  // namespace
}  // namespace qirstream

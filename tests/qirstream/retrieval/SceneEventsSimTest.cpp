// The bridge announces new and removed scenes while the application copies the bridge on another
// thread, as the program does for every report it receives: every copy holds whole scene lists,
// and the copies end up showing what the bridge announced last.

#include "../bridge/BridgeSimSupport.h"
#include "ResultWaiter.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/retrieval/BridgeConfigRetriever.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace qirstream {
namespace {

using corvane::test::SimBridge;
using qirstream::test::ResultWaiter;
using namespace std::chrono_literals;

constexpr int kMessages = 20;
constexpr int kScenesPerMessage = 25;

std::string SceneName(int number)
{
    return "Batch " + std::to_string(number);
}

std::string SceneId(int number)
{
    char id[40];
    std::snprintf(id, sizeof(id), "5ce0e000-0000-4000-8000-%012d", number);
    return id;
}

// Message `message` adds its scenes to the zone and removes those of the message before it.
std::string AddAndDeleteMessage(int message, const std::string& zone, const std::string& light)
{
    std::string added;
    std::string removed;
    for (int index = 0; index < kScenesPerMessage; ++index) {
        const int number = message * kScenesPerMessage + index;
        added += std::string(added.empty() ? "" : ",") + R"({"id":")" + SceneId(number) +
                 R"(","id_v1":"/scenes/b)" + std::to_string(number) + R"(","type":"scene","metadata":{"name":")" +
                 SceneName(number) + R"("},"group":{"rid":")" + zone + R"(","rtype":"zone"},"actions":[{"target":)" +
                 R"({"rid":")" + light + R"(","rtype":"light"},"action":{"on":{"on":true}}}]})";
        if (message > 0) {
            const int previous = number - kScenesPerMessage;
            removed += std::string(removed.empty() ? "" : ",") + R"({"id":")" + SceneId(previous) +
                       R"(","id_v1":"/scenes/b)" + std::to_string(previous) + R"(","type":"scene"})";
        }
    }
    std::string events = R"([{"type":"add","data":[)" + added + "]}";
    if (!removed.empty()) {
        events += R"(,{"type":"delete","data":[)" + removed + "]}";
    }
    return events + "]";
}

// The scene names of the zone in a copy of the bridge; false when the copy holds a broken list.
bool SceneNamesOf(const Bridge& copy, const std::string& zoneId, std::set<std::string>& names)
{
    names.clear();
    const ZonePtr zone = copy.FindZone(zoneId);
    const SceneListPtr scenes = zone ? zone->GetScenes() : nullptr;
    if (!scenes) {
        return false;
    }
    for (const ScenePtr& scene : *scenes) {
        if (!scene || !scene->GetLights()) {
            return false;
        }
        names.insert(scene->GetName());
    }
    return true;
}

TEST(SceneEventsSimTest, ScenesAnnouncedWhileAnotherThreadCopiesTheBridgeReachEveryCopyWhole)
{
    SimBridge& sim = SimBridge::Get("one-area.json");
    ASSERT_TRUE(sim.Started());
    sim.Reset();
    const std::string zone = sim.V2Id("zones", "1");
    const std::string light = sim.V2Id("lights", "1");
    ASSERT_FALSE(zone.empty());
    auto client = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    auto retriever = std::make_shared<BridgeConfigRetriever>(client, false);
    ResultWaiter waiter;
    ASSERT_TRUE(retriever->Execute(corvane::test::PairedBridge(sim, true), waiter.Callback(),
                                   [](const FeedbackMessage&) {}));
    ASSERT_TRUE(waiter.WaitFor(1, 8s));
    ASSERT_EQ(waiter.Result(), OPERATION_SUCCESS);
    // The retriever's own bridge, which its event thread keeps current.
    const std::shared_ptr<Bridge> live = waiter.ResultBridge();

    std::atomic<bool> pushed{true};
    std::thread bridgeSide([&] {
        for (int message = 0; message < kMessages; ++message) {
            pushed = pushed && sim.Control("POST", "/control/events", AddAndDeleteMessage(message, zone, light)) == 200;
        }
    });
    std::set<std::string> expected = {"Relax"};
    for (int index = 0; index < kScenesPerMessage; ++index) {
        expected.insert(SceneName((kMessages - 1) * kScenesPerMessage + index));
    }
    std::set<std::string> names;
    bool whole = true;
    int copies = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    do {
        const std::shared_ptr<Bridge> copy = live->Clone();
        whole = SceneNamesOf(*copy, zone, names) && whole;
        ++copies;
    } while (names != expected && std::chrono::steady_clock::now() < deadline);
    bridgeSide.join();
    EXPECT_TRUE(pushed);
    EXPECT_TRUE(whole) << "a copy held a broken scene list";
    EXPECT_EQ(names, expected) << "after " << copies << " copies";
}

} // namespace
} // namespace qirstream

#include "common/app/BridgeSceneEvents.h"
#include "common/app/LightApiRig.h"
#include "LightSimRig.h"
#include "Source/Light/SecureBridgeFileStorageAccessor.h"
#include "qirstream/model/QirStreamData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace Qir {
namespace {

using qirstream::FeedbackMessage;
using Qir::test::LightApiRig;
using Qir::test::SimBridge;

std::vector<FeedbackMessage> Drain(QirAPI& api) {
    std::vector<FeedbackMessage> seen;
    auto handle = api.AddFeedbackListener([&](const FeedbackMessage& m) { seen.push_back(m); }, {}, {}, {});
    while (api.ProcessFeedback()) {
    }
    return seen;
}

TEST(QirApiLifecycleTest, TheSdkIsConfiguredForThisProgram) {
    LightApiRig rig;
    ASSERT_TRUE(rig.api);
    const auto sdk = rig.api->GetSdk();
    ASSERT_TRUE(sdk);
    ASSERT_NE(sdk->GetGroupLightController(), nullptr);
    const auto config = sdk->GetConfig();
    EXPECT_EQ(config->GetStreamingMode(), 0);
    const auto& settings = *config->GetAppSettings();
    EXPECT_FALSE(settings.GetAutoStartAtConnection());
    EXPECT_FALSE(settings.GetUseRenderThread());
    EXPECT_EQ(settings.GetActivationOverride(), 2);
    EXPECT_EQ(settings.GetBridgeFileName(), rig.folder / "bridge.json");
    EXPECT_EQ(settings.GetStorageEncryptionKey().size(), 14u);
    EXPECT_EQ(settings.GetAppName(), "Corvane");

    rig.api->Init(rig.core, rig.networkMonitor);  // a second Init changes nothing
    EXPECT_EQ(rig.api->GetSdk(), sdk);
    QirAPI::Release(rig.api);
    QirAPI::Release(rig.api);
    EXPECT_EQ(rig.api->GetSdk(), sdk);
}

TEST(QirApiLifecycleTest, SimulatorModeStreamsPlainUdpAndIsRememberedAndForgottenOnce) {
    {
        LightApiRig rig(true, false);
        EXPECT_EQ(rig.api->GetSdk()->GetConfig()->GetStreamingMode(), 1);
        EXPECT_TRUE(rig.configuration->core.GetWasUsingSimulator());
    }
    {
        LightApiRig rig(false, true);
        EXPECT_EQ(rig.api->GetSdk()->GetConfig()->GetStreamingMode(), 0);
        EXPECT_FALSE(rig.configuration->core.GetWasUsingSimulator());
    }
}

TEST(QirApiLifecycleTest, NetworkLossOnEveryLinkReplacesTheIdleSdkWithoutMessages) {
    LightApiRig rig;
    const auto first = rig.api->GetSdk();
    rig.networkMonitor->NotifyDisconnected(true, false);
    rig.api->WaitForRecovery();
    EXPECT_EQ(rig.api->GetSdk(), first);
    rig.networkMonitor->NotifyDisconnected(false, false);
    rig.api->WaitForRecovery();
    EXPECT_NE(rig.api->GetSdk(), first);
    EXPECT_TRUE(Drain(*rig.api).empty());

    int streamListenerCalls = 0;
    rig.api->AddStreamListener([&](const std::shared_ptr<qirstream::QirStream>&) { ++streamListenerCalls; });
    rig.sessionMonitor->Suspend();  // waits for the tear-down
    EXPECT_EQ(streamListenerCalls, 1);
}

// The light API over a paired bridge file for the simulator, connected through the SDK.
class QirApiOnSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        auto data = std::make_shared<qirstream::QirStreamData>(std::make_shared<qirstream::BridgeSettings>());
        data->GetBridges()->clear();
        data->GetBridges()->push_back(corvane::test::PairedBridge(sim, true));
        SecureBridgeFileStorageAccessor storage(rig.folder / "bridge.json", std::make_shared<qirstream::BridgeSettings>());
        storage.Save(data, [](qirstream::OperationResult result) { ASSERT_EQ(result, qirstream::OPERATION_SUCCESS); });
    }

    void ConnectAndRebuildAreas() {
        rig.api->Connect(false);
        while (rig.api->ProcessFeedback()) {
        }
        ASSERT_TRUE(rig.api->AreAreasReady());
        ASSERT_EQ(rig.api->GetAreaCount(), 1);
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    LightApiRig rig;
};

TEST_F(QirApiOnSimulatorTest, ConnectingBuildsTheAreaListAndStoresItPerBridge) {
    int areaListenerCalls = 0;
    rig.api->AddAreaListener([&] { ++areaListenerCalls; });
    ConnectAndRebuildAreas();
    EXPECT_GE(areaListenerCalls, 1);
    EXPECT_EQ(rig.api->GetSdk()->GetConnectionOutcome(), 5);
    EntertainmentArea area;
    ASSERT_TRUE(rig.api->GetArea(0, area));
    EXPECT_EQ(area.Name, "TV area");
    EXPECT_FLOAT_EQ(area.Brightness.load(), 1.0f);
    EXPECT_EQ(area.LightCount, 3);
    EXPECT_EQ(rig.api->GetAreaIndex(area.Id), 0);
    EXPECT_EQ(rig.api->GetAreaIndex("no such group"), -1);

    const auto& entries = rig.configuration->core.GetEntertainmentGroups();
    ASSERT_EQ(entries.Size(), 1u);
    EXPECT_EQ(entries[0].GetId(), area.Id);
    EXPECT_EQ(entries[0].GetBridgeId(), corvane::test::simBridgeId);

    EXPECT_FALSE(rig.api->SelectArea(1, true));
    EXPECT_EQ(rig.api->GetSelectedArea().Id, "");
    EXPECT_FLOAT_EQ(rig.api->GetSelectedAreaBrightness(), 0.0f);
    ASSERT_TRUE(rig.api->SelectArea(0, false));
    EXPECT_FLOAT_EQ(rig.api->GetSelectedAreaBrightness(), 1.0f);
    rig.api->SetSelectedAreaBrightness(0.25f);
    EXPECT_FLOAT_EQ(rig.api->GetSelectedArea().Brightness.load(), 0.25f);
    EXPECT_FLOAT_EQ(rig.api->GetSelectedAreaBrightness(), 0.25f);
    EXPECT_FLOAT_EQ(rig.configuration->core.GetEntertainmentGroups()[0].GetBrightness(), 0.25f);
}

TEST_F(QirApiOnSimulatorTest, NetworkLossWhileConnectedQueuesBridgeDisconnectedAndLeavesAnIdleSdk) {
    ConnectAndRebuildAreas();
    const auto connected = rig.api->GetSdk();
    rig.networkMonitor->NotifyDisconnected(false, false);
    rig.api->WaitForRecovery();
    EXPECT_NE(rig.api->GetSdk(), connected);
    EXPECT_FALSE(rig.api->AreAreasReady());
    const auto messages = Drain(*rig.api);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].GetId(), FeedbackMessage::ID_BRIDGE_DISCONNECTED);
    EXPECT_EQ(messages[0].GetRequestType(), FeedbackMessage::REQUEST_TYPE_INTERNAL);
    EXPECT_TRUE(messages[0].GetBridge()->GetId().empty());
    EXPECT_NE(rig.api->GetSdk()->GetConnectionOutcome(), 5);

    // The network is back and the new SDK object has no connectable bridge: it is rebuilt and
    // connects again by itself.
    rig.networkMonitor->NotifyConnected(true, false);
    rig.api->WaitForRecovery();
    ASSERT_TRUE(corvane::test::Eventually([&] {
        rig.api->ProcessFeedback();
        return rig.api->AreAreasReady();
    }));
}

TEST_F(QirApiOnSimulatorTest, LinkingAZoneNeverHoldsTheAreaLockAcrossTheRequest) {
    ConnectAndRebuildAreas();
    ASSERT_TRUE(rig.api->SelectArea(0, false));
    ASSERT_EQ(sim.Control("POST", "/control/faults",
                          R"({"method":"POST","path":"/vorn/v2/resource/zone","delay_ms":1500,"count":1})"),
              200);
    auto linking = std::async(std::launch::async, [&] { rig.api->LinkAreaToZone(0, ""); });
    // Read the selected area as a light synchroniser does every frame while the zone is created.
    std::chrono::nanoseconds slowest{0};
    int reads = 0;
    while (linking.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        const auto start = std::chrono::steady_clock::now();
        const EntertainmentArea area = rig.api->GetSelectedArea();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        ++reads;
        EXPECT_FALSE(area.Id.empty());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    linking.get();
    RecordProperty("slowest_selected_area_read_us",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(slowest).count()));
    std::printf("GetSelectedArea during zone linking: %d reads, slowest %.3f ms\n", reads, slowest.count() / 1e6);
    EXPECT_GT(reads, 100);
    // Generous: the request itself takes 1.5 s; a read that waited for it would show that.
    EXPECT_LT(slowest, std::chrono::milliseconds(250));
    EntertainmentArea area;
    ASSERT_TRUE(rig.api->GetArea(0, area));
    EXPECT_FALSE(area.LinkedZoneId.empty());
    rig.core->Update();  // the configuration is written on the main thread
    EXPECT_EQ(rig.configuration->core.GetEntertainmentGroups()[0].GetLinkedZoneId(), area.LinkedZoneId);
}

TEST_F(QirApiOnSimulatorTest, AreaOffWithALinkedZoneUpdatesTheModelAndSendsOneGroupedLightRequest) {
    ConnectAndRebuildAreas();
    ASSERT_TRUE(rig.api->SelectArea(0, false));
    const auto zones = Qir::test::FetchResources(rig.api->GetSdk()->GetActiveBridge(), "zone");
    ASSERT_EQ(zones.size(), 1u);
    ASSERT_TRUE(rig.api->GetSdk()->GetActiveBridge()->FindZone(zones.at(0).get("id").as_string()));
    rig.api->LinkAreaToZone(0, zones.at(0).get("id").as_string());
    sim.ClearRequests();

    rig.api->SetAreaOn(false);
    EXPECT_FALSE(rig.api->GetSelectedArea().OnState);
    const auto lights = rig.api->GetSelectedAreaLights();
    for (const auto& light : *lights) {
        EXPECT_FALSE(light->IsOn());
    }
    ASSERT_TRUE(corvane::test::Eventually([&] { return !Qir::test::ResourceWrites(sim).empty(); }));
    const auto writes = Qir::test::ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].target.rfind("/vorn/v2/resource/grouped_light/", 0), 0u);
    EXPECT_EQ(writes[0].body, R"({"on":{"on":false}})");
    ASSERT_TRUE(corvane::test::Eventually([&] {
        const auto lights = sim.State().get("lights");
        return std::none_of(lights.begin(), lights.end(), [](const support::JSONNode& l) { return l.get("on").as_bool(); });
    }));
}

// A zone of the lamps named "Desk <number>", as a bridge announces a new one.
std::string DeskZone(int number, const std::vector<std::string>& lights) {
    std::string children;
    for (const std::string& light : lights) {
        children += (children.empty() ? "" : ",") + (R"({"rid":")" + light + R"(","rtype":"light"})");
    }
    return R"({"id":"desk-)" + std::to_string(number) + R"(","type":"zone","metadata":{"name":"Desk )" +
           std::to_string(number) + R"(","archetype":"computer"},"children":[)" + children + R"(],"services":[]})";
}

// The area's zone is looked up over the live record's zones, and a colour set on the area is carried
// to the other areas over its areas, while the event stream replaces both lists again and again:
// each walk holds the list it walks, and finds what the record held at that moment.
TEST_F(QirApiOnSimulatorTest, WalksOfTheLiveZonesAndAreasHoldTheListsThatEventsReplace) {
    constexpr int kDesks = 40;
    constexpr int kMessages = 30;
    ConnectAndRebuildAreas();
    ASSERT_TRUE(rig.api->SelectArea(0, false));
    EntertainmentArea area;
    ASSERT_TRUE(rig.api->GetArea(0, area));
    const auto live = rig.api->GetSdk()->GetActiveBridge();
    const std::vector<std::string> lights = {sim.V2Id("lights", "1"), sim.V2Id("lights", "2"), sim.V2Id("lights", "3")};
    const auto desk = [&](int number) { return DeskZone(number, lights); };
    ASSERT_EQ(sim.Control("POST", "/control/events", corvane::test::EventMessage("add", 0, kDesks, desk)), 200);
    ASSERT_TRUE(
        corvane::test::Eventually([&] { return live->GetZones()->size() == kDesks + 1u; }, std::chrono::seconds(30)));

    // Each message announces every desk again and renames the area (one replacement of a list each);
    // the area takes the name of desk <message>, so the lookup finds that desk once it is applied.
    const auto areaNamed = [&](int desk) {
        return R"({"id":")" + area.Id + R"(","type":"entertainment_configuration","metadata":{"name":"Desk )" +
               std::to_string(desk) + R"("}})";
    };
    std::atomic<int> applied{0};
    std::atomic<bool> done{false};
    std::thread events([&] {
        for (int message = 0; message < kMessages; ++message) {
            const auto update = [&](int number) {
                return number % 2 == 0 ? DeskZone(number / 2, lights) : areaNamed(message % kDesks);
            };
            const auto group = [&] { return live->FindGroup(area.Id); };
            const std::string updates = corvane::test::EventMessage("update", 0, 2 * kDesks, update);
            if (sim.Control("POST", "/control/events", updates) != 200 ||
                !corvane::test::Eventually(
                    [&] { return group() && group()->GetName() == "Desk " + std::to_string(message % kDesks); },
                    std::chrono::seconds(30))) {
                break;
            }
            ++applied;
        }
        done = true;
    });
    const auto controller = rig.api->GetSdk()->GetGroupLightController();
    int walks = 0;
    std::string odd;
    while (!done) {
        const std::string found = rig.api->FindAreaZone(0);
        if (!found.empty() && found.rfind("desk-", 0) != 0) {
            odd = found;
        }
        controller->SetBrightnessAndColor(0.5, 0.3, 0.3, true);
        ++walks;
    }
    events.join();
    EXPECT_EQ(applied, kMessages);
    EXPECT_GT(walks, kMessages);
    EXPECT_EQ(odd, "") << "the lookup named a zone the record never held";
    EXPECT_EQ(rig.api->FindAreaZone(0), "desk-" + std::to_string((kMessages - 1) % kDesks));
}

// Disconnect handlers on several threads while other threads read the SDK object and the area:
// every reader keeps a valid object, and the handlers never interleave.
TEST(QirApiConcurrencyTest, ConcurrentDisconnectHandlersAndStreamReaders) {
    LightApiRig rig;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> reads{0};
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto stream = rig.api->GetStream();
                if (stream) {
                    stream->GetConfig();
                    stream->GetActiveBridge();
                }
                rig.api->GetCurrentAreaIndex();
                rig.api->GetSelectedArea();
                ++reads;
            }
        });
    }
    std::vector<std::thread> handlers;
    for (int i = 0; i < 3; ++i) {
        handlers.emplace_back([&, i] {
            for (int round = 0; round < 2; ++round) {
                if (i == 2) {
                    rig.sessionMonitor->Suspend();
                } else {
                    rig.networkMonitor->NotifyDisconnected(false, false);
                }
            }
        });
    }
    for (auto& thread : handlers) {
        thread.join();
    }
    rig.api->WaitForRecovery();
    stop = true;
    for (auto& thread : readers) {
        thread.join();
    }
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(rig.api->GetSdk());
}

}  // namespace
}  // namespace Qir

namespace Qir {
namespace {

TEST_F(QirApiOnSimulatorTest, KnownBridgesAreFoundByIdAndTheFileCanBeForgottenAlone) {
    ConnectAndRebuildAreas();
    EXPECT_EQ(rig.api->GetKnownBridgeCount(), 1);
    EXPECT_FALSE(rig.api->ConnectToKnownBridge("0000000000000000"));
    rig.api->DeleteAllBridges(true);
    EXPECT_FALSE(std::filesystem::exists(rig.folder / "bridge.json"));
    EXPECT_EQ(rig.api->GetKnownBridgeCount(), 1);  // the SDK keeps what it loaded
    EXPECT_TRUE(rig.api->ConnectToKnownBridge(corvane::test::simBridgeId));
}

}  // namespace
}  // namespace Qir

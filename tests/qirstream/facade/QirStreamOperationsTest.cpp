#include "CountingFactories.h"
#include "FacadeFixture.h"
#include "qirstream/effects/Action.h"
#include "qirstream/effects/LightScript.h"
#include "qirstream/model/Group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qirstream::facade_test {
namespace {

using Id = FeedbackMessage::Id;
using RequestType = FeedbackMessage::RequestType;

class QirStreamOperationsTest : public FacadeFixture {};

struct RequestCase {
    std::string name;
    std::function<void(QirStream&)> call;
    std::vector<std::string> expected;
};

TEST_F(QirStreamOperationsTest, ConnectionRequestsAndTheirWaits) {
    auto group = std::make_shared<Group>();
    group->SetId("5");
    const std::vector<RequestCase> cases = {
        {"connect", [](QirStream& f) { f.ConnectToBridge(); }, {"connect.ConnectToBridge", "connect.Wait"}},
        {"connect async", [](QirStream& f) { f.ConnectToBridgeAsync(); }, {"connect.ConnectToBridge"}},
        {"background", [](QirStream& f) { f.ConnectToBridgeBackground(); },
            {"connect.ConnectToBridgeBackground", "connect.Wait"}},
        {"address", [](QirStream& f) { f.ConnectToBridgeWithIp("127.0.0.9"); },
            {"connect.ConnectToBridgeWithIp 127.0.0.9", "connect.Wait"}},
        {"address async", [](QirStream& f) { f.ConnectToBridgeWithIpAsync("127.0.0.9"); },
            {"connect.ConnectToBridgeWithIp 127.0.0.9"}},
        {"manual", [](QirStream& f) { f.SetManualBridge(nullptr); }, {"connect.SetManualBridge", "connect.Wait"}},
        {"new", [](QirStream& f) { f.ConnectToNewBridgeAsync(); }, {"connect.ConnectToNewBridge"}},
        {"group", [&](QirStream& f) { f.SelectGroup(group); }, {"connect.SelectGroup 5", "connect.Wait"}},
        {"group by id async", [](QirStream& f) { f.SelectGroupByIdAsync("8"); }, {"connect.SelectGroup 8"}},
        {"activate", [](QirStream& f) { f.Activate(); }, {"connect.Activate", "connect.Wait"}},
        {"reset", [](QirStream& f) { f.ResetBridge(); }, {"connect.ResetBridge", "connect.Wait"}},
        {"reset all async", [](QirStream& f) { f.ResetAllAsync(); }, {"connect.ResetAll"}},
        {"load", [](QirStream& f) { f.LoadBridge(); }, {"connect.LoadBridge", "connect.Wait"}},
        {"abort", [](QirStream& f) { f.Abort(); }, {"connect.Abort", "connect.Wait"}},
        {"abort async", [](QirStream& f) { f.AbortAsync(); }, {"connect.Abort"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal->Clear();
        c.call(*facade);
        EXPECT_EQ(journal->Entries(), c.expected);
    }
}

// Whether a session runs is the stream's to say, not the bridge record's.
TEST_F(QirStreamOperationsTest, DeactivateAsksTheStream) {
    Deliver(RequestType::REQUEST_TYPE_CONNECT, Id::ID_PRESS_PUSH_LINK, std::make_shared<TestBridge>(true, false, true));
    journal->Clear();
    facade->Deactivate();
    facade->DeactivateAsync();
    EXPECT_TRUE(journal->Entries().empty());

    Deliver(RequestType::REQUEST_TYPE_CONNECT, Id::ID_PRESS_PUSH_LINK, std::make_shared<TestBridge>(true, false, false));
    stream->streaming = true;
    journal->Clear();
    facade->Deactivate();
    EXPECT_EQ(journal->Entries(), (std::vector<std::string>{"connect.Deactivate", "connect.Wait"}));
    EXPECT_EQ(connect->deactivated, stream);
}

// What a sleep waits for after it asked for the session's end: every request queued before taken,
// and no connection procedure running (one may have put the request off until it ends).
TEST_F(QirStreamOperationsTest, TheWaitForRequestsEndsOnceTheyAreTakenAndNoProcedureRunsOrAtTheDeadline) {
    using Clock = std::chrono::steady_clock;
    dispatcher->running = true;
    EXPECT_TRUE(facade->WaitForRequestsUntil(Clock::now() + std::chrono::seconds(10)));

    connect->outcome = ConnectionOutcome::Busy;
    std::atomic<bool> waited{false};
    const int before = dispatcher->queued;
    std::thread waiter([&] { waited = facade->WaitForRequestsUntil(Clock::now() + std::chrono::seconds(60)); });
    while (dispatcher->queued < before + 2) {
        std::this_thread::yield();  // drained once more while the procedure runs
    }
    connect->outcome = ConnectionOutcome::ReadyToStream;
    waiter.join();
    EXPECT_TRUE(waited);

    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "a procedure that does not end" : "a worker that takes nothing");
        dispatcher->running = running;
        connect->outcome = running ? ConnectionOutcome::Busy : ConnectionOutcome::ReadyToStream;
        const auto deadline = Clock::now() + std::chrono::milliseconds(50);
        EXPECT_FALSE(facade->WaitForRequestsUntil(deadline));
        EXPECT_GE(Clock::now() + std::chrono::milliseconds(10), deadline);
    }

    // A shut-down stops the worker: what was queued after its last job is never taken.
    waited = false;
    const int queuedBefore = dispatcher->queued;
    std::thread shutDownWaiter([&] { waited = facade->WaitForRequestsUntil(Clock::now() + std::chrono::seconds(60)); });
    while (dispatcher->queued == queuedBefore) {
        std::this_thread::yield();
    }
    dispatcher->running = true;  // the shut-down's own requests are taken; the waiter's stays kept
    facade->ShutDown(true);
    shutDownWaiter.join();
    EXPECT_TRUE(waited);
}

TEST_F(QirStreamOperationsTest, ShutDownWhileStreamingEndsTheSessionBeforeReturning) {
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "waiting");
        stream->streaming = true;
        journal->Clear();
        // A fresh facade each round, over the same fakes.
        facade = std::make_unique<QirStream>(config, nullptr, std::make_shared<TimeManager>(), monitor, mixer,
            std::make_shared<FakeStorage>(), dispatcher, std::make_shared<FakeTranslator>(""), connector, lights,
            stream, connect);
        journal->Clear();
        facade->ShutDown(async);
        std::vector<std::string> expected = {"connect.Abort", "connect.Wait", "connect.Deactivate"};
        if (!async) {
            expected.push_back("connect.Wait");
        }
        // The fake flow never ran the deactivation, so the facade ends the session itself.
        expected.insert(expected.end(), {"dispatcher.Stop", "monitor.Stop", "stream.Stop"});
        EXPECT_EQ(journal->Entries(), expected);
        EXPECT_FALSE(stream->IsStreaming());
    }
}

TEST_F(QirStreamOperationsTest, ShutDownWithoutSessionStopsWorkerThenMonitor) {
    facade->ShutDown(false);
    EXPECT_EQ(journal->Entries(),
        (std::vector<std::string>{"connect.Abort", "connect.Wait", "dispatcher.Stop", "monitor.Stop"}));
}

TEST_F(QirStreamOperationsTest, RequestsAfterShutDownReturnAtOnce) {
    facade->ShutDown(false);
    journal->Clear();
    facade->ConnectToBridge();
    facade->LoadBridge();
    facade->Activate();
    facade->Abort();
    facade->ShutDown(false);
    EXPECT_TRUE(journal->Entries().empty());
    EXPECT_TRUE(facade->GetActiveBridge());
}

TEST_F(QirStreamOperationsTest, GroupLightRequestsKeepTheirFlags) {
    facade->SetGroupPreset(IBasicGroupLightController::LIGHT_PRESET_2, true);
    facade->SetGroupPreset(IBasicGroupLightController::LIGHT_PRESET_1, false);
    facade->SetGroupBrightnessAndColor(true, 0.5, 0.25, 0.75);
    facade->SetGroupBrightnessAndColor(false, 1.0, 0.0, 0.5);
    facade->SetGroupOn(false);
    facade->SetGroupScene("scene-1");
    EXPECT_EQ(journal->Entries(), (std::vector<std::string>{
        "glc.SetPreset 2 keep", "glc.SetPreset 1 on",
        "glc.SetBrightnessAndColor 0.500000 0.250000 0.750000 keep",
        "glc.SetBrightnessAndColor 1.000000 0.000000 0.500000 on",
        "glc.SetOn 0", "glc.SetScene scene-1"}));
}

class CountingListener : public ILightStateListener {
public:
    void OnLightStateUpdated(LightListPtr lights) override {
        ++calls;
        last = lights;
    }
    int calls = 0;
    LightListPtr last;
};

TEST_F(QirStreamOperationsTest, ListenerGetsCopiesOfTheSelectedGroupsLights) {
    auto listener = std::make_shared<CountingListener>();
    facade->RegisterLightStateListener(listener);
    auto bridge = std::make_shared<TestBridge>(true, false, true);
    Deliver(RequestType::REQUEST_TYPE_CONNECT, Id::ID_PRESS_PUSH_LINK, bridge);
    stream->streaming = true;

    facade->RenderSingleFrame();
    EXPECT_EQ(mixer->renders, 1);
    EXPECT_EQ(listener->calls, 0);  // no group selected

    auto group = std::make_shared<Group>();
    group->SetId("1");
    auto light = std::make_shared<Light>();
    light->SetId("11");
    group->SetLights(std::make_shared<LightList>(LightList{light}));
    bridge->SetGroups(std::make_shared<GroupList>(GroupList{group}));
    bridge->SetSelectedGroup("1");
    facade->RenderSingleFrame();
    ASSERT_EQ(listener->calls, 1);
    ASSERT_EQ(listener->last->size(), 1u);
    EXPECT_NE(listener->last->at(0), light);
    EXPECT_EQ(listener->last->at(0)->GetId(), "11");
    EXPECT_EQ(mixer->depth, 0);
}

TEST_F(QirStreamOperationsTest, LightScriptActionsJoinTheMixerInScriptOrder) {
    auto script = std::make_shared<LightScript>("script", 1000);
    std::vector<ActionPtr> actions;
    for (const char* name : {"a", "b", "c"}) {
        auto action = std::make_shared<Action>();
        action->SetName(name);
        actions.push_back(action);
        script->GetActions()->push_back(action);
    }
    facade->AddLightScript(script);
    ASSERT_EQ(mixer->effects.size(), 3u);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(mixer->effects[i], actions[i]);  // shared, not copied
    }
    EXPECT_EQ(facade->GetEffectByName("b"), actions[1]);
    EXPECT_EQ(facade->GetEffectByName("missing"), nullptr);
}

// A new streaming mode reaches the stream: the next session goes through the new connector.
TEST(QirStreamModeTest, SwitchingTheModeSwitchesTheStreamsConnector) {
    CountingFactories factories;
    auto config = std::make_shared<Config>("app", "device", "", "en", "US");
    QirStream facade(config);
    ASSERT_EQ(factories.connectorsMade, 1);
    auto streamConnector = factories.streamConnector;
    const auto bridge = std::make_shared<Bridge>(config->GetBridgeSettings());

    facade.SetStreamingMode(0);  // unchanged: nothing made
    EXPECT_EQ(factories.connectorsMade, 1);

    streamConnector->Connect(bridge, 2100);
    facade.SetStreamingMode(1);
    EXPECT_EQ(factories.connectorsMade, 2);
    EXPECT_EQ(config->GetStreamingMode(), 1);
    const std::uint8_t byte = 0;
    streamConnector->Send(&byte, 1);  // the open session keeps its transport
    streamConnector->Disconnect();
    streamConnector->Connect(bridge, 2100);
    streamConnector->Send(&byte, 1);
    const auto entries = factories.journal->Entries();
    const std::vector<std::string> tail(entries.end() - 5, entries.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"make Connector", "connector1.Send", "connector1.Disconnect",
                        "connector2.Connect", "connector2.Send"}));

    // A mode written straight into the Config is not seen; the facade compares against it.
    config->SetStreamingMode(0);
    facade.SetStreamingMode(0);
    EXPECT_EQ(factories.connectorsMade, 2);
    facade.ShutDown(true);
}

}  // namespace
}  // namespace qirstream::facade_test

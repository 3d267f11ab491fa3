#include "FacadeFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qirstream::facade_test {
namespace {

using Id = FeedbackMessage::Id;
using RequestType = FeedbackMessage::RequestType;

enum class Kind { Plain, Connectable, ConnectableStreaming, VornV2, VornV2Streaming };

BridgePtr MakeBridge(Kind kind) {
    switch (kind) {
    case Kind::Plain: return std::make_shared<TestBridge>(false, false, false);
    case Kind::Connectable: return std::make_shared<TestBridge>(true, false, false);
    case Kind::ConnectableStreaming: return std::make_shared<TestBridge>(true, false, true);
    case Kind::VornV2: return std::make_shared<TestBridge>(true, true, false);
    case Kind::VornV2Streaming: return std::make_shared<TestBridge>(true, true, true);
    }
    return nullptr;
}

struct RouteCase {
    std::string name;
    RequestType type;
    int id;
    Kind kind;
    bool bridgeTaken;
    bool listTaken;
    std::vector<std::string> effects;  // journal entries before the application hears of it
    bool delivered;
};

class QirStreamRoutingTest : public FacadeFixture {};

TEST_F(QirStreamRoutingTest, EveryMessageKindHasItsEffects) {
    const auto R = RequestType::REQUEST_TYPE_CONNECT;
    const auto I = RequestType::REQUEST_TYPE_INTERNAL;
    const std::string interval = std::to_string(ConnectionIntervalMs);
    const std::vector<RouteCase> cases = {
        {"eventing connection lost stays inside", I, Id::ID_INVALID_EVENTING_CONNECTION, Kind::Connectable, false, false, {}, false},
        {"bridge refreshed stays inside", R, Id::ID_BRIDGE_REFRESHED, Kind::Connectable, false, false, {}, false},
        {"trigger disconnect asks the monitor", I, Id::ID_TRIGGER_BRIDGE_DISCONNECT, Kind::Connectable, false, false,
            {"monitor.TriggerDisconnect"}, false},
        {"push-link", R, Id::ID_PRESS_PUSH_LINK, Kind::Connectable, true, false, {}, true},
        {"loading configured takes the list", R, Id::ID_FINISH_LOADING_BRIDGE_CONFIGURED, Kind::Plain, true, true, {}, true},
        {"saving takes the list", R, Id::ID_START_SAVING, Kind::Plain, true, true, {}, true},
        {"search results leave the list", R, Id::ID_FINISH_SEARCH_BRIDGES_FOUND, Kind::Plain, true, false, {}, true},
        {"user procedure starts", R, Id::ID_USERPROCEDURE_STARTED, Kind::Connectable, true, false, {"monitor.Stop"}, true},
        {"internal start follows the internal rule", I, Id::ID_USERPROCEDURE_STARTED, Kind::Connectable, true, false,
            {"glc.SetActiveBridge", "monitor.Start 15000"}, true},
        {"finished, streaming", R, Id::ID_USERPROCEDURE_FINISHED, Kind::ConnectableStreaming, true, false,
            {"mixer.SetGroup locked", "stream.UpdateGroup", "glc.SetActiveBridge", "monitor.Start 5000"}, true},
        {"finished, not streaming", R, Id::ID_USERPROCEDURE_FINISHED, Kind::Connectable, true, false,
            {"glc.SetActiveBridge", "monitor.Start 15000"}, true},
        {"finished, Vorn v2", R, Id::ID_USERPROCEDURE_FINISHED, Kind::VornV2, true, false,
            {"glc.SetActiveBridge", "monitor.Start " + interval}, true},
        {"finished, Vorn v2 streaming", R, Id::ID_USERPROCEDURE_FINISHED, Kind::VornV2Streaming, true, false,
            {"mixer.SetGroup locked", "stream.UpdateGroup", "glc.SetActiveBridge", "monitor.Start " + interval}, true},
        {"finished, not connectable", R, Id::ID_USERPROCEDURE_FINISHED, Kind::Plain, true, false,
            {"glc.SetActiveBridge", "monitor.Stop"}, true},
        {"internal bridge connected", I, Id::ID_BRIDGE_CONNECTED, Kind::ConnectableStreaming, true, false,
            {"mixer.SetGroup locked", "stream.UpdateGroup", "glc.SetActiveBridge", "monitor.Start 5000"}, true},
        {"user bridge connected changes only the bridge", R, Id::ID_BRIDGE_CONNECTED, Kind::Connectable, true, false, {}, true},
        {"unknown id reaches the application", R, 99, Kind::Plain, true, false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = facade->GetActiveBridge();
        const auto knownBefore = facade->GetKnownBridges();
        const auto bridge = MakeBridge(c.kind);
        auto list = std::make_shared<BridgeList>(BridgeList{MakeBridge(Kind::Plain), MakeBridge(Kind::Plain)});
        journal->Clear();
        Deliver(c.type, static_cast<Id>(c.id), bridge, list);

        auto expected = c.effects;
        if (c.delivered) {
            expected.push_back("handler " + std::to_string(c.id));
            expected.push_back("callback " + std::to_string(c.id));
        }
        EXPECT_EQ(journal->Entries(), expected);
        EXPECT_EQ(facade->GetActiveBridge(), c.bridgeTaken ? bridge : before);
        EXPECT_EQ(facade->GetKnownBridges(), c.listTaken ? list : knownBefore);
        if (c.bridgeTaken && (c.id == Id::ID_USERPROCEDURE_FINISHED || c.type == RequestType::REQUEST_TYPE_INTERNAL)) {
            EXPECT_EQ(lights->active, bridge);
        }
    }
}

TEST_F(QirStreamRoutingTest, MonitorGetsTheActiveBridgeItself) {
    const auto bridge = MakeBridge(Kind::Connectable);
    Deliver(RequestType::REQUEST_TYPE_INTERNAL, Id::ID_BRIDGE_CHANGED, bridge);
    EXPECT_EQ(monitor->monitored, bridge);
}

TEST_F(QirStreamRoutingTest, IntervalsComeFromTheSettingsEachTime) {
    config->GetAppSettings()->SetMonitorIntervalNotStreamingMs(700);
    journal->Clear();
    Deliver(RequestType::REQUEST_TYPE_CONNECT, Id::ID_USERPROCEDURE_FINISHED, MakeBridge(Kind::Connectable));
    EXPECT_TRUE(journal->Contains("monitor.Start 700"));
}

TEST_F(QirStreamRoutingTest, MonitorMessagesGoBackToTheFlow) {
    ASSERT_TRUE(monitor->feedback);
    monitor->feedback(FeedbackMessage(RequestType::REQUEST_TYPE_INTERNAL, Id::ID_BRIDGE_DISCONNECTED,
        MakeBridge(Kind::Connectable)));
    EXPECT_EQ(journal->Entries(), (std::vector<std::string>{"connect.MonitorEvent 39"}));
}

TEST_F(QirStreamRoutingTest, HandlerFailureSkipsTheCallback) {
    class ThrowingHandler : public IFeedbackHandler {
    public:
        void OnFeedbackMessage(const FeedbackMessage&) override { throw std::runtime_error("handler"); }
    };
    facade->RegisterFeedbackHandler(std::make_shared<ThrowingHandler>());
    const auto bridge = MakeBridge(Kind::Plain);
    EXPECT_THROW(Deliver(RequestType::REQUEST_TYPE_CONNECT, Id::ID_PRESS_PUSH_LINK, bridge), std::runtime_error);
    EXPECT_FALSE(journal->Contains("callback 9"));
    EXPECT_EQ(facade->GetActiveBridge(), bridge);
}

TEST_F(QirStreamRoutingTest, WithoutListenersTheStateStillFollows) {
    facade->RegisterFeedbackHandler(nullptr);
    facade->RegisterFeedbackCallback(nullptr);
    const auto bridge = MakeBridge(Kind::ConnectableStreaming);
    Deliver(RequestType::REQUEST_TYPE_CONNECT, Id::ID_USERPROCEDURE_FINISHED, bridge);
    EXPECT_EQ(facade->GetActiveBridge(), bridge);
    EXPECT_TRUE(facade->IsBridgeStreaming());
    EXPECT_TRUE(journal->Contains("monitor.Start 5000"));
}

}  // namespace
}  // namespace qirstream::facade_test

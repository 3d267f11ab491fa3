#include "qirstream/flow/Connect.h"
#include "qirstream/model/FeedbackMessage.h"
#include "qirstream/flow/IConnectionFlow.h"
#include "qirstream/model/Bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qirstream {
namespace {

using Id = FeedbackMessage::Id;
using RequestType = FeedbackMessage::RequestType;

// A bridge whose status is whatever the test says.
class StatusBridge : public Bridge {
public:
    explicit StatusBridge(BridgeStatus status) : Bridge(std::make_shared<BridgeSettings>()), status(status) {}
    BridgeStatus GetStatus() const override { return status; }

private:
    BridgeStatus status;
};

// Records every request; reports only when the test makes it.
class FakeFlow : public IConnectionFlow {
public:
    void LoadBridge() override { Record("LoadBridge"); }
    void ConnectToBridge() override { Record("ConnectToBridge"); }
    void ConnectToBridgeBackground() override { Record("ConnectToBridgeBackground"); }
    void ConnectToBridgeWithIp(const std::string& address) override { Record("ConnectToBridgeWithIp " + address); }
    void ConnectToNewBridge() override { Record("ConnectToNewBridge"); }
    void SetManualBridge(std::shared_ptr<Bridge> bridge) override {
        Record(std::string("SetManualBridge ") + (bridge ? bridge->GetId() : "null"));
    }
    void ResetBridge() override { Record("ResetBridge"); }
    void ResetAll() override { Record("ResetAll"); }
    void SelectGroup(std::string groupId) override { Record("SelectGroup " + groupId); }
    void Activate(std::shared_ptr<IStream> stream) override { Record(stream ? "Activate stream" : "Activate"); }
    void Deactivate(std::shared_ptr<IStream> stream) override { Record(stream ? "Deactivate stream" : "Deactivate"); }
    void Abort() override { Record("Abort"); }
    void OnBridgeMonitorEvent(const FeedbackMessage& message) override {
        Record("MonitorEvent " + std::to_string(message.GetId()));
    }
    int GetState() override { return state; }
    void DispatchFeedback(const FeedbackMessage& message) override { Report(message); }
    void SetFeedbackMessageCallback(const FeedbackMessageCallback& callback) override { feedback = callback; }

    void Report(const FeedbackMessage& message) { feedback(message); }
    void Report(RequestType type, Id id, BridgeStatus status = BRIDGE_EMPTY) {
        feedback(FeedbackMessage(type, id, std::make_shared<StatusBridge>(status)));
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::atomic<int> state{0};

private:
    void Record(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }

    std::mutex mutex;
    std::vector<std::string> calls;
    FeedbackMessageCallback feedback;
};

class ConnectTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeFlow> flow = std::make_shared<FakeFlow>();
    Connect connect{flow};
};

TEST_F(ConnectTest, NewConnectIsFinishedWithNoOutcome) {
    EXPECT_TRUE(connect.IsFinished());
    connect.WaitUntilFinished();
    EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::None);
    flow->state = 3;
    EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::Busy);
}

TEST_F(ConnectTest, ProcedureRequestsMarkRunningAndReachTheFlow) {
    auto manual = std::make_shared<Bridge>("BRIDGE1", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    const std::vector<std::pair<std::function<void()>, std::string>> requests = {
        {[&] { connect.LoadBridge(); }, "LoadBridge"},
        {[&] { connect.ConnectToBridge(); }, "ConnectToBridge"},
        {[&] { connect.ConnectToBridgeBackground(); }, "ConnectToBridgeBackground"},
        {[&] { connect.ConnectToBridgeWithIp("127.0.0.5"); }, "ConnectToBridgeWithIp 127.0.0.5"},
        {[&] { connect.ConnectToNewBridge(); }, "ConnectToNewBridge"},
        {[&] { connect.SetManualBridge(manual); }, "SetManualBridge BRIDGE1"},
        {[&] { connect.ResetBridge(); }, "ResetBridge"},
        {[&] { connect.ResetAll(); }, "ResetAll"},
        {[&] { connect.SelectGroup("7"); }, "SelectGroup 7"},
    };
    for (const auto& [request, expected] : requests) {
        SCOPED_TRACE(expected);
        flow->Report(RequestType::REQUEST_TYPE_CONNECT, Id::ID_USERPROCEDURE_FINISHED);
        ASSERT_TRUE(connect.IsFinished());
        request();
        EXPECT_FALSE(connect.IsFinished());
        EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::Busy);
        EXPECT_EQ(flow->Calls().back(), expected);
    }
}

TEST_F(ConnectTest, ActivateDeactivateAndAbortLeaveTheFlagAlone) {
    connect.Activate(nullptr);
    connect.Deactivate(nullptr);
    connect.Abort();
    EXPECT_TRUE(connect.IsFinished());
    EXPECT_EQ(flow->Calls(), (std::vector<std::string>{"Activate", "Deactivate", "Abort"}));

    connect.ConnectToBridge();
    connect.Abort();
    EXPECT_FALSE(connect.IsFinished());
}

struct OutcomeCase {
    Id id;
    BridgeStatus status;
    int expected;
};

TEST_F(ConnectTest, OutcomeFollowsTheMessages) {
    const std::vector<OutcomeCase> cases = {
        {Id::ID_DONE_NO_BRIDGE_FOUND, BRIDGE_READY, ConnectionOutcome::NoBridgeFound},
        {Id::ID_DONE_BRIDGE_FOUND, BRIDGE_EMPTY, ConnectionOutcome::BridgeFound},
        {Id::ID_DONE_COMPLETED, BRIDGE_READY, ConnectionOutcome::ReadyToStream},
        {Id::ID_DONE_COMPLETED, BRIDGE_STREAMING, ConnectionOutcome::Streaming},
        {Id::ID_DONE_COMPLETED, BRIDGE_INVALID_GROUP_SELECTED, ConnectionOutcome::ActionRequired},
        {Id::ID_DONE_COMPLETED, BRIDGE_INVALID_MODEL, ConnectionOutcome::NoBridgeFound},
        {Id::ID_DONE_ACTION_REQUIRED, BRIDGE_NOT_AUTHENTICATED, ConnectionOutcome::ActionRequired},
        {Id::ID_DONE_ACTION_REQUIRED, BRIDGE_BUSY, ConnectionOutcome::ActionRequired},
        {Id::ID_DONE_ACTION_REQUIRED, BRIDGE_UNIDENTIFIED, ConnectionOutcome::NoBridgeFound},
        {Id::ID_BRIDGE_DISCONNECTED, BRIDGE_NOT_CONNECTED, ConnectionOutcome::ActionRequired},
        {Id::ID_STREAMING_DISCONNECTED, BRIDGE_READY, ConnectionOutcome::ReadyToStream},
        {Id::ID_DONE_RESET, BRIDGE_STREAMING, ConnectionOutcome::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " status " + std::to_string(c.status));
        flow->Report(RequestType::REQUEST_TYPE_INTERNAL, Id::ID_DONE_BRIDGE_FOUND);  // a known starting point
        flow->Report(RequestType::REQUEST_TYPE_CONNECT, c.id, c.status);
        EXPECT_EQ(connect.GetConnectionOutcome(), c.expected);
    }
}

TEST_F(ConnectTest, IdsWithoutMeaningAndUnknownStatusesLeaveTheOutcome) {
    flow->Report(RequestType::REQUEST_TYPE_CONNECT, Id::ID_DONE_COMPLETED, BRIDGE_STREAMING);
    flow->Report(RequestType::REQUEST_TYPE_CONNECT, Id::ID_DONE_COMPLETED, static_cast<BridgeStatus>(12));
    flow->Report(RequestType::REQUEST_TYPE_CONNECT, Id::ID_BRIDGE_CONNECTED, BRIDGE_EMPTY);
    flow->Report(RequestType::REQUEST_TYPE_CONNECT, Id::ID_PRESS_PUSH_LINK, BRIDGE_EMPTY);
    // A status-bearing message without a bridge changes nothing.
    flow->Report(FeedbackMessage(RequestType::REQUEST_TYPE_CONNECT, Id::ID_DONE_ACTION_REQUIRED, nullptr));
    EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::Streaming);
}

struct FinishedCase {
    RequestType type;
    Id id;
    bool finishedAfter;
};

TEST_F(ConnectTest, FinishedFlagFollowsTheProcedure) {
    const std::vector<FinishedCase> cases = {
        {RequestType::REQUEST_TYPE_CONNECT, Id::ID_USERPROCEDURE_STARTED, false},
        {RequestType::REQUEST_TYPE_CONNECT, Id::ID_DONE_NO_BRIDGE_FOUND, false},
        {RequestType::REQUEST_TYPE_CONNECT, Id::ID_DONE_COMPLETED, false},
        {RequestType::REQUEST_TYPE_ACTIVATE, Id::ID_DONE_COMPLETED, false},
        {RequestType::REQUEST_TYPE_CONNECT, Id::ID_USERPROCEDURE_FINISHED, true},
        {RequestType::REQUEST_TYPE_INTERNAL, Id::ID_USERPROCEDURE_STARTED, false},
        {RequestType::REQUEST_TYPE_INTERNAL, Id::ID_DONE_COMPLETED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.id));
        connect.ConnectToBridge();
        flow->Report(c.type, c.id, BRIDGE_READY);
        EXPECT_EQ(connect.IsFinished(), c.finishedAfter);
    }
}

TEST_F(ConnectTest, StartedProcedureMakesActivationWaitersBlockUntilFinished) {
    connect.Activate(nullptr);
    flow->Report(RequestType::REQUEST_TYPE_ACTIVATE, Id::ID_USERPROCEDURE_STARTED);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        connect.WaitUntilFinished();
        returned = true;
    });
    flow->Report(RequestType::REQUEST_TYPE_ACTIVATE, Id::ID_START_ACTIVATING);
    flow->Report(RequestType::REQUEST_TYPE_ACTIVATE, Id::ID_DONE_COMPLETED, BRIDGE_STREAMING);
    EXPECT_FALSE(connect.IsFinished());
    flow->Report(RequestType::REQUEST_TYPE_ACTIVATE, Id::ID_USERPROCEDURE_FINISHED);
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::Streaming);
}

// The waiter must wake whenever the flag is set, also when an internal procedure completes.
TEST_F(ConnectTest, InternalCompletionWakesAWaiter) {
    connect.ConnectToBridge();
    std::thread waiter([&] { connect.WaitUntilFinished(); });
    flow->Report(RequestType::REQUEST_TYPE_INTERNAL, Id::ID_DONE_COMPLETED, BRIDGE_READY);
    waiter.join();
    EXPECT_TRUE(connect.IsFinished());
    EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::ReadyToStream);
}

TEST_F(ConnectTest, SeveralWaitersWakeOnFinish) {
    connect.ConnectToNewBridge();
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] { connect.WaitUntilFinished(); });
    }
    flow->Report(RequestType::REQUEST_TYPE_CONNECT_NEW, Id::ID_DONE_NO_BRIDGE_FOUND);
    flow->Report(RequestType::REQUEST_TYPE_CONNECT_NEW, Id::ID_USERPROCEDURE_FINISHED);
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::NoBridgeFound);
}

TEST_F(ConnectTest, DisconnectionWhileIdleChangesOnlyTheOutcome) {
    flow->Report(RequestType::REQUEST_TYPE_ACTIVATE, Id::ID_DONE_COMPLETED, BRIDGE_STREAMING);
    flow->Report(RequestType::REQUEST_TYPE_INTERNAL, Id::ID_STREAMING_DISCONNECTED, BRIDGE_READY);
    EXPECT_TRUE(connect.IsFinished());
    EXPECT_EQ(connect.GetConnectionOutcome(), ConnectionOutcome::ReadyToStream);
}

TEST_F(ConnectTest, CallbackGetsEveryMessageUnchangedAfterTheUpdate) {
    std::vector<int> ids;
    BridgePtr seenBridge;
    connect.SetFeedbackMessageCallback([&](const FeedbackMessage& message) {
        ids.push_back(message.GetId());
        seenBridge = message.GetBridge();
    });
    auto bridge = std::make_shared<StatusBridge>(BRIDGE_READY);
    flow->Report(FeedbackMessage(RequestType::REQUEST_TYPE_CONNECT, Id::ID_PRESS_PUSH_LINK, bridge));
    flow->Report(FeedbackMessage(RequestType::REQUEST_TYPE_CONNECT, static_cast<Id>(77), bridge));
    flow->Report(FeedbackMessage(RequestType::REQUEST_TYPE_CONNECT, Id::ID_USERPROCEDURE_FINISHED, bridge));
    EXPECT_EQ(ids, (std::vector<int>{Id::ID_PRESS_PUSH_LINK, 77, Id::ID_USERPROCEDURE_FINISHED}));
    EXPECT_EQ(seenBridge, bridge);
}

// Monitor events go straight to the flow without the lock, so the delivery (which holds it) may
// pass one on.
TEST_F(ConnectTest, MonitorEventsReachTheFlowWithoutTheLock) {
    connect.SetFeedbackMessageCallback([&](const FeedbackMessage& message) {
        if (message.GetId() == Id::ID_BRIDGE_CONNECTED) {
            connect.OnBridgeMonitorEvent(message);
        }
    });
    flow->Report(RequestType::REQUEST_TYPE_INTERNAL, Id::ID_BRIDGE_CONNECTED);
    EXPECT_EQ(flow->Calls(), (std::vector<std::string>{"MonitorEvent 38"}));
}

// The facade's callback takes the mixer lock, while a thread that holds the mixer lock makes a
// request here: both at once, many times over, must never wait for each other (TSan also checks
// that the two locks are never taken in both orders).
TEST_F(ConnectTest, CallbackTakingALockThatARequesterHoldsNeverDeadlocks) {
    std::mutex mixer;
    std::atomic<int> delivered{0};
    connect.SetFeedbackMessageCallback([&](const FeedbackMessage&) {
        std::lock_guard<std::mutex> lock(mixer);
        ++delivered;
    });
    constexpr int Rounds = 2000;
    std::thread sender([&] {
        for (int i = 0; i < Rounds; ++i) {
            flow->Report(RequestType::REQUEST_TYPE_INTERNAL, Id::ID_BRIDGE_CONNECTED);
        }
    });
    for (int i = 0; i < Rounds; ++i) {
        std::lock_guard<std::mutex> lock(mixer);
        connect.Abort();
    }
    sender.join();
    EXPECT_EQ(delivered, Rounds);
    EXPECT_EQ(flow->Calls().size(), static_cast<std::size_t>(Rounds));
}

// The callback may ask this object about the procedure, and a waiter returns only once the
// callback has seen the message that finished it.
TEST_F(ConnectTest, WaiterReturnsAfterTheCallbackHasSeenTheFinish) {
    connect.ConnectToBridge();
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> callbackDone{false};
    connect.SetFeedbackMessageCallback([&](const FeedbackMessage& message) {
        if (message.GetId() != Id::ID_USERPROCEDURE_FINISHED) {
            return;
        }
        EXPECT_TRUE(connect.IsFinished());
        entered.set_value();
        release.get_future().wait();
        callbackDone = true;
    });
    std::thread sender([&] { flow->Report(RequestType::REQUEST_TYPE_CONNECT, Id::ID_USERPROCEDURE_FINISHED); });
    entered.get_future().wait();
    std::atomic<bool> waiterSawCallbackDone{false};
    std::thread waiter([&] {
        connect.WaitUntilFinished();
        waiterSawCallbackDone = callbackDone.load();
    });
    release.set_value();
    sender.join();
    waiter.join();
    EXPECT_TRUE(waiterSawCallbackDone);
}

}  // namespace
}  // namespace qirstream

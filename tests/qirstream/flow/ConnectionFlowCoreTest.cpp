#include "FlowFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace qirstream::test {
namespace {

using enum FeedbackMessage::Id;
using Ids = std::vector<Msg::Id>;

class ConnectionFlowCoreTest : public FlowFixture {
public:
    BridgePtr MakeVornV2Bridge(const std::string& id, const std::string& address) {
        auto bridge = MakeReadyBridge(world->settings, id, address);
        bridge->SetModelId("KWZ003");
        bridge->SetSwversion("1950000000");
        return bridge;
    }
};

TEST_F(ConnectionFlowCoreTest, StartsIdleWithAnEmptyActiveBridgeAndSendsNothing) {
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
    flow->Abort();
    Drain();
    EXPECT_TRUE(recorder.All().empty());
}

TEST_F(ConnectionFlowCoreTest, LoadReportsItsResultBetweenStartAndEnd) {
    struct Case {
        const char* what;
        OperationResult result;
        Ids steps;
        std::size_t listed;
    };
    const Case cases[] = {
        {"storage fails", OPERATION_FAILED,
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED}, 0},
        {"storage answers", OPERATION_SUCCESS,
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED}, 1},
    };
    BridgePtr before = EmptyBridge();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.Clear();
        auto invalid = MakeReadyBridge(world->settings, "B0", "192.168.1.9");
        invalid->SetClientKey("short");
        auto stored = MakeReadyBridge(world->settings, "B1", "192.168.1.2");
        Store({invalid, stored});
        world->Locked([&] { world->loadResult = c.result; });

        flow->LoadBridge();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();

        EXPECT_EQ(recorder.Ids(), Finished(c.steps, before));
        EXPECT_EQ(recorder.All()[2].listSize, c.listed);
        for (const auto& message : recorder.All()) {
            EXPECT_EQ(message.type, Msg::REQUEST_TYPE_LOAD_BRIDGE);
        }
        EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
        before = ActiveBridgeOfLastMessage()->Clone();
    }
}

TEST_F(ConnectionFlowCoreTest, AFailedLoadClearsTheActiveBridgeAndStillContinues) {
    Store({MakeReadyBridge(world->settings, "B1", "192.168.1.2")});
    world->Locked([&] { world->loadResult = OPERATION_FAILED; });

    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));

    auto all = recorder.All();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[2].id, ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED);
    EXPECT_TRUE(all[2].bridge->IsEmpty());
    EXPECT_EQ(all[3].id, ID_START_SEARCHING);
}

// Stored bridges that were kept aside as damaged are reported to the user, then loading goes
// on as with no stored bridges.
TEST_F(ConnectionFlowCoreTest, DamagedStoredBridgesAreReportedBeforeLoadingGoesOn) {
    world->Locked([&] { world->loadResult = OPERATION_FAILED_DAMAGED_DATA_KEPT; });

    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));

    auto all = recorder.All();
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(all[2].id, ID_STORED_BRIDGES_DAMAGED);
    EXPECT_EQ(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_CONNECT, all[2].id, all[2].bridge).GetFeedbackType(),
        FeedbackMessage::FEEDBACK_TYPE_USER);
    EXPECT_EQ(all[3].id, ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED);
    EXPECT_EQ(all[4].id, ID_START_SEARCHING);
}

// Each row drives a connect request into one stage, holds it there and aborts.
TEST_F(ConnectionFlowCoreTest, AbortEndsEveryStageWithTheSnapshotRestored) {
    struct Case {
        const char* what;
        ConnectionFlow::State state;
        std::function<void(ConnectionFlowCoreTest&)> arrange;
        Ids steps;
        std::function<void(ConnectionFlowCoreTest&)> releaseLate;
    };
    const std::string found = "192.168.1.3";
    const Case cases[] = {
        {"loading", ConnectionFlow::Loading, [](auto& t) { t.world->holdLoad = true; },
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING},
            [](auto& t) {
                auto load = t.world->Locked([&] { return t.world->heldLoad; });
                load(OPERATION_SUCCESS, std::make_shared<QirStreamData>(t.world->settings));
            }},
        {"searching", ConnectionFlow::Searching, [](auto&) {},
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED, ID_START_SEARCHING},
            [found](auto& t) {
                auto search = t.world->Locked([&] { return t.world->heldSearch; });
                search(ListOf({MakeFoundBridge(t.world->settings, "B3", found)}));
            }},
        {"searching again", ConnectionFlow::SearchingAgain,
            [](auto& t) { t.world->searchResults.push_back(std::make_shared<BridgeList>()); },
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED, ID_START_SEARCHING,
                ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, ID_START_SEARCHING},
            [](auto& t) {
                auto search = t.world->Locked([&] { return t.world->heldSearch; });
                search(std::make_shared<BridgeList>());
            }},
        {"authorizing", ConnectionFlow::Authorizing,
            [found](auto& t) { t.world->searchResults.push_back(ListOf({MakeFoundBridge(t.world->settings, "B3", found)})); },
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED, ID_START_SEARCHING,
                ID_FINISH_SEARCH_BRIDGES_FOUND, ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK},
            [found](auto& t) {
                t.world->Locked([&] { t.world->pushLink[found] = PushLinkMode::Pressed; });
                t.AdvancePushLinkClock(10 * PushLinkRetry);
            }},
        {"retrieving", ConnectionFlow::Retrieving,
            [](auto& t) {
                t.Store({MakeReadyBridge(t.world->settings, "B1", "192.168.1.2")});
                t.world->smallRule = [](const BridgePtr&) { return HOLD; };
            },
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED,
                ID_START_RETRIEVING_SMALL},
            [](auto& t) {
                auto small = t.world->Locked([&] { return t.world->heldSmall; });
                small(OPERATION_SUCCESS, MakeReadyBridge(t.world->settings, "B1", "192.168.1.2"));
            }},
        {"saving, with auto start", ConnectionFlow::Saving,
            [](auto& t) {
                t.Store({MakeReadyBridge(t.world->settings, "B1", "192.168.1.2")});
                t.world->holdSave = true;
                t.appSettings->SetAutoStartAtConnection(true);
            },
            {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED,
                ID_START_RETRIEVING_SMALL, ID_FINISH_RETRIEVING_SMALL, ID_START_RETRIEVING,
                ID_FINISH_RETRIEVING_READY_TO_START, ID_START_SAVING},
            [](auto& t) {
                auto save = t.world->Locked([&] { return t.world->heldSave; });
                save(OPERATION_SUCCESS);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        c.arrange(*this);

        flow->ConnectToBridge();
        ASSERT_TRUE(WaitForState(c.state));
        const BridgePtr snapshot = recorder.All().front().bridge->Clone();
        flow->Abort();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();

        Ids expected = c.steps;
        expected.push_back(ID_DONE_ABORTED);
        expected.push_back(ID_USERPROCEDURE_FINISHED);
        EXPECT_EQ(recorder.Ids(), expected);
        EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
        EXPECT_EQ(BridgeStreamingChecker::CompareBridges(snapshot, ActiveBridgeOfLastMessage()), Ids{});

        // What the aborted stage still delivers changes nothing and starts nothing.
        c.releaseLate(*this);
        Drain();
        EXPECT_EQ(recorder.Ids(), expected);
        EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
        EXPECT_TRUE(StreamCalls().empty());
    }
}

TEST_F(ConnectionFlowCoreTest, AbortWhileSearchingAbortsTheSearcher) {
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
    flow->Abort();
    Drain();
    EXPECT_EQ(world->Locked([&] { return world->searchAborts; }), 1);
}

TEST_F(ConnectionFlowCoreTest, AbortWhileAuthorizingStopsEveryRetry) {
    const std::string address = "192.168.1.3";
    world->searchResults.push_back(ListOf({MakeFoundBridge(world->settings, "B3", address)}));
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    flow->Abort();
    Drain();
    const int attempts = world->Attempts(address);
    AdvancePushLinkClock(10 * PushLinkRetry);
    EXPECT_EQ(world->Attempts(address), attempts);
}

TEST_F(ConnectionFlowCoreTest, ALateResultOfAnAbortedProcedureDoesNotDriveTheNextOne) {
    Store({MakeReadyBridge(world->settings, "B1", "192.168.1.2")});
    world->smallRule = [](const BridgePtr&) { return HOLD; };
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Retrieving));
    auto staleSmall = world->Locked([&] { return world->heldSmall; });
    flow->Abort();
    flow->ConnectToBridge();
    ASSERT_TRUE(recorder.WaitForCount(ID_START_RETRIEVING_SMALL, 2));
    ASSERT_TRUE(WaitForState(ConnectionFlow::Retrieving));
    const auto before = recorder.Ids();

    staleSmall(OPERATION_SUCCESS, MakeReadyBridge(world->settings, "B1", "192.168.1.2"));
    Drain();

    EXPECT_EQ(recorder.Ids(), before);
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Retrieving);
}

TEST_F(ConnectionFlowCoreTest, RequestsWhileAProcedureRunsAreDroppedSilently) {
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
    flow->ConnectToBridge();
    flow->LoadBridge();
    flow->SelectGroup("1");
    flow->ResetAll();
    Drain();
    EXPECT_EQ(recorder.Count(ID_USERPROCEDURE_STARTED), 1);
    for (const auto& message : recorder.All()) {
        EXPECT_EQ(message.type, Msg::REQUEST_TYPE_CONNECT);
    }
    flow->Abort();
    Drain();
    EXPECT_EQ(recorder.Count(ID_USERPROCEDURE_STARTED), 1);
    EXPECT_EQ(recorder.Count(ID_USERPROCEDURE_FINISHED), 1);
}

TEST_F(ConnectionFlowCoreTest, ActionRequiredNamesTheReasonOfTheBridgeStatus) {
    struct Case {
        const char* what;
        std::function<void(Bridge&)> change;
        Msg::Id reason;
    };
    const Case cases[] = {
        {"no address", [](Bridge& b) { b.SetIpAddress(""); }, ID_NO_BRIDGE_FOUND},
        {"no id", [](Bridge& b) { b.SetId(""); }, ID_NO_BRIDGE_FOUND},
        {"old model", [](Bridge& b) { b.SetModelId("KWZ001"); }, ID_INVALID_MODEL},
        {"not authorised", [](Bridge& b) { b.SetIsAuthorized(false); }, ID_BRIDGE_NOT_FOUND},
        {"not answering", [](Bridge& b) { b.SetIsValidIp(false); }, ID_BRIDGE_NOT_FOUND},
        {"old api", [](Bridge& b) { b.SetApiversion("1.0.0"); }, ID_INVALID_VERSION},
        {"short client key", [](Bridge& b) { b.SetClientKey("short"); }, ID_INTERNAL_ERROR},
        {"no groups", [](Bridge& b) { b.SetGroups(std::make_shared<GroupList>()); }, ID_NO_GROUP_AVAILABLE},
        {"no selection", [](Bridge&) {}, ID_SELECT_GROUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.Clear();
        auto stored = MakeReadyBridge(world->settings, "B1", "192.168.1.2", 2);
        stored->SetSelectedGroup("gone");
        c.change(*stored);
        Store({stored});
        flow->LoadBridge();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        recorder.Clear();

        flow->SelectGroup("unknown");
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();
        const BridgePtr active = ActiveBridgeOfLastMessage();
        EXPECT_EQ(recorder.Ids(), Finished({ID_USERPROCEDURE_STARTED, ID_DONE_ACTION_REQUIRED, c.reason}, active));
    }
}

TEST_F(ConnectionFlowCoreTest, MonitorEventsWhileIdleUpdateTheActiveBridge) {
    struct Case {
        const char* what;
        Msg::Id id;
        bool vornV2;
        Ids sent;
        std::vector<std::string> streamCalls;
        int fullRetrievals;
    };
    const Case cases[] = {
        // A contact: the bridge is read afresh, and "connected" is told once the read is in.
        {"v2 bridge connected", ID_BRIDGE_CONNECTED, true,
            {ID_START_RETRIEVING, ID_BRIDGE_CONNECTED, ID_FINISH_RETRIEVING_READY_TO_START, ID_START_SAVING,
                ID_FINISH_SAVING_SAVED, ID_DONE_COMPLETED},
            {}, 1},
        // The bridge answered and refused the key: a contact too, read afresh (the read finds it
        // refused and leads to pairing), not passed on as a failure.
        {"v2 bridge refused the key", ID_BRIDGE_NOT_FOUND, true,
            {ID_START_RETRIEVING, ID_BRIDGE_CONNECTED, ID_FINISH_RETRIEVING_READY_TO_START, ID_START_SAVING,
                ID_FINISH_SAVING_SAVED},
            {}, 1},
        {"older bridge connected", ID_BRIDGE_CONNECTED, false, {ID_BRIDGE_CONNECTED}, {}, 0},
        {"streaming lost", ID_STREAMING_DISCONNECTED, false, {ID_STREAMING_DISCONNECTED}, {"first.Stop"}, 0},
        {"event stream failed, no retriever yet", ID_INVALID_EVENTING_CONNECTION, false,
            {ID_INVALID_EVENTING_CONNECTION}, {}, 0},
        {"bridge refreshed", ID_BRIDGE_REFRESHED, false, {ID_START_SAVING, ID_FINISH_SAVING_SAVED, ID_DONE_COMPLETED},
            {}, 0},
        {"bridge changed", ID_BRIDGE_CHANGED, false, {ID_BRIDGE_CHANGED}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        auto bridge = c.vornV2 ? MakeVornV2Bridge("V2", "192.168.1.5") : MakeReadyBridge(world->settings, "B1", "192.168.1.2");
        if (c.id == ID_BRIDGE_NOT_FOUND) {
            bridge->SetIsAuthorized(false);
        }

        SendMonitorEvent(c.id, bridge);
        Drain();

        EXPECT_EQ(recorder.Ids(), c.sent);
        for (const auto& message : recorder.All()) {
            EXPECT_EQ(message.type, Msg::REQUEST_TYPE_INTERNAL);
            EXPECT_EQ(message.bridge, bridge);
        }
        EXPECT_EQ(StreamCalls(), c.streamCalls);
        EXPECT_EQ(world->Locked([&] { return static_cast<int>(world->retrieverCalls.size()); }), c.fullRetrievals);
        EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
    }
}

// The bridge refused the key at a contact, and the pairing that followed is given up (the push-link
// wait ran out). The key stays refused, also in the stored record that the next search loads again,
// and a refusal the checks reported meanwhile does not start the pairing again: the connection checks
// would otherwise ask with the old key and pair behind the search.
TEST_F(ConnectionFlowCoreTest, AKeyRefusedAtAContactStaysRefusedOnceItsPairingIsGivenUp) {
    auto stored = MakeVornV2Bridge("V2", "192.168.1.5");
    Store({stored});
    // Twice, so that the procedure's record to go back to is the paired bridge.
    flow->LoadBridge();
    flow->LoadBridge();
    Drain();
    world->Locked([&] {
        world->fullRule = [](BridgePtr& bridge) {
            bridge->SetIsValidIp(true);
            bridge->SetIsAuthorized(false);
            return OPERATION_FAILED;
        };
    });
    auto refused = stored->Clone();
    refused->SetIsAuthorized(false);
    SendMonitorEvent(ID_BRIDGE_NOT_FOUND, refused);
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    SendMonitorEvent(ID_BRIDGE_NOT_FOUND, refused);
    Drain();

    recorder.Clear();
    flow->Abort();
    ASSERT_TRUE(recorder.WaitForCount(ID_DONE_ABORTED, 1));
    Drain();
    const auto aborted = recorder.All().front();
    ASSERT_EQ(aborted.id, ID_DONE_ABORTED);
    EXPECT_FALSE(aborted.bridge->IsAuthorized());
    EXPECT_EQ(recorder.Count(ID_START_AUTHORIZING), 0) << "the refusal kept meanwhile paired again";
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);

    flow->ConnectToNewBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
    EXPECT_FALSE(stored->IsAuthorized()) << "the stored record loaded again was taken as paired";
}

TEST_F(ConnectionFlowCoreTest, MonitorEventsDuringAProcedureAreHandledAfterIt) {
    auto first = MakeReadyBridge(world->settings, "B1", "192.168.1.2");
    auto changedLater = MakeReadyBridge(world->settings, "B1", "192.168.1.2");
    auto v2 = MakeVornV2Bridge("V2", "192.168.1.5");
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));

    SendMonitorEvent(ID_BRIDGE_CHANGED, first);
    SendMonitorEvent(ID_STREAMING_DISCONNECTED, first);
    SendMonitorEvent(ID_BRIDGE_CHANGED, changedLater);
    SendMonitorEvent(ID_BRIDGE_CONNECTED, v2);
    Drain();
    // Only a reconnected v2 bridge is passed on at once; the rest waits.
    auto all = recorder.All();
    ASSERT_EQ(all.back().id, ID_BRIDGE_CONNECTED);
    EXPECT_EQ(recorder.Count(ID_BRIDGE_CHANGED), 0);
    EXPECT_TRUE(StreamCalls().empty());

    recorder.Clear();
    flow->Abort();
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();

    const Ids expected = {ID_DONE_ABORTED, ID_USERPROCEDURE_FINISHED, ID_STREAMING_DISCONNECTED, ID_BRIDGE_CHANGED,
        ID_START_RETRIEVING, ID_FINISH_RETRIEVING_READY_TO_START, ID_START_SAVING, ID_FINISH_SAVING_SAVED,
        ID_DONE_COMPLETED};
    ASSERT_EQ(recorder.Ids(), expected);
    all = recorder.All();
    EXPECT_EQ(all[3].bridge, changedLater);  // the latest event of an id wins
    EXPECT_EQ(StreamCalls(), std::vector<std::string>{"first.Stop"});
    EXPECT_EQ(world->Locked([&] { return world->retrieverCalls.back().vornV2; }), true);
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
}

TEST_F(ConnectionFlowCoreTest, AUserRequestRefusedByAnInternalProcedureRunsAfterIt) {
    world->fullRule = [](BridgePtr&) { return HOLD; };
    auto v2 = MakeVornV2Bridge("V2", "192.168.1.5");
    SendMonitorEvent(ID_BRIDGE_CONNECTED, v2);
    ASSERT_TRUE(WaitForState(ConnectionFlow::Retrieving));

    flow->LoadBridge();
    Drain();
    EXPECT_EQ(recorder.Count(ID_USERPROCEDURE_STARTED), 0);

    auto full = world->Locked([&] { return world->heldFull; });
    full(OPERATION_SUCCESS, v2);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();
    auto all = recorder.All();
    const auto started = std::find_if(all.begin(), all.end(), [](const auto& m) { return m.id == ID_USERPROCEDURE_STARTED; });
    ASSERT_NE(started, all.end());
    EXPECT_EQ(started->type, Msg::REQUEST_TYPE_LOAD_BRIDGE);
    EXPECT_EQ((started - 1)->id, ID_DONE_COMPLETED);  // the internal procedure had ended
    EXPECT_EQ(all.back().type, Msg::REQUEST_TYPE_LOAD_BRIDGE);
}

TEST_F(ConnectionFlowCoreTest, AFailedRefreshAsksForADisconnectCheckOnTheWorker) {
    auto v2 = MakeVornV2Bridge("V2", "192.168.1.5");
    SendMonitorEvent(ID_BRIDGE_CONNECTED, v2);
    Drain();
    const std::thread::id worker = recorder.All().front().thread;
    recorder.Clear();

    SendMonitorEvent(ID_INVALID_EVENTING_CONNECTION, v2);
    Drain();
    EXPECT_EQ(recorder.Ids(), Ids{ID_INVALID_EVENTING_CONNECTION});
    ASSERT_EQ(world->Locked([&] { return world->refreshes; }), 1);
    auto refresh = world->Locked([&] { return world->heldRefresh; });

    std::thread([&] { refresh(OPERATION_SUCCESS, v2); }).join();
    Drain();
    EXPECT_EQ(recorder.Ids(), Ids{ID_INVALID_EVENTING_CONNECTION});

    std::thread([&] { refresh(OPERATION_FAILED, v2); }).join();
    Drain();
    ASSERT_EQ(recorder.Ids(), (Ids{ID_INVALID_EVENTING_CONNECTION, ID_TRIGGER_BRIDGE_DISCONNECT}));
    const auto trigger = recorder.All().back();
    EXPECT_EQ(trigger.type, Msg::REQUEST_TYPE_INTERNAL);
    EXPECT_EQ(trigger.bridge, v2);
    EXPECT_EQ(trigger.thread, worker);
    // Every message also reached the kept retriever, after the application.
    EXPECT_EQ(world->Locked([&] { return world->retrieverSaw.back(); }), ID_TRIGGER_BRIDGE_DISCONNECT);

    // Once the flow has gone, a late refresh reports nothing.
    TearDown();
    recorder.Clear();
    refresh(OPERATION_FAILED, v2);
    EXPECT_TRUE(recorder.All().empty());
}

TEST_F(ConnectionFlowCoreTest, MessagesReachTheRetrieverOnlyOnceOneExists) {
    flow->LoadBridge();
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    EXPECT_TRUE(world->Locked([&] { return world->retrieverSaw.empty(); }));

    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 2));
    Drain();
    const auto saw = world->Locked([&] { return world->retrieverSaw; });
    const auto ids = recorder.Ids();
    ASSERT_FALSE(saw.empty());
    // From the start of the retrieval on, the retriever sees what the application saw.
    EXPECT_EQ(saw, Ids(ids.end() - static_cast<long>(saw.size()), ids.end()));
    EXPECT_EQ(saw.front(), ID_START_RETRIEVING);
}

TEST_F(ConnectionFlowCoreTest, GetStateIsSafeToPollFromAnotherThread) {
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread poller([&] {
        do {
            seen |= 1 << flow->GetState();
        } while (!stop);
    });
    // On a busy machine the poller may first run only after the procedure: it is to poll during it.
    while (seen == 0) {
        std::this_thread::yield();
    }
    Store({MakeReadyBridge(world->settings, "B1", "192.168.1.2")});
    flow->ConnectToBridge();
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    stop = true;
    poller.join();
    EXPECT_TRUE(seen & 1);
}

}  // namespace
}  // namespace qirstream::test

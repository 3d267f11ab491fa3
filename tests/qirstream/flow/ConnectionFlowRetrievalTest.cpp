#include "FlowFakes.h"

#include <gtest/gtest.h>

namespace qirstream::test {
namespace {

using enum FeedbackMessage::Id;
using Ids = std::vector<Msg::Id>;

class ConnectionFlowRetrievalTest : public FlowFixture {
public:
    const std::shared_ptr<BridgeSettings>& S() { return world->settings; }

    // Loads one stored bridge so that later requests work on it.
    BridgePtr LoadStored(const BridgePtr& stored) {
        Store({stored});
        flow->LoadBridge();
        EXPECT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();
        recorder.Clear();
        return stored;
    }

    // The messages after `first` (exclusive), up to the end of the procedure.
    Ids After(Msg::Id first) {
        const Ids ids = recorder.Ids();
        const auto from = std::find(ids.begin(), ids.end(), first);
        return from == ids.end() ? Ids{} : Ids(from + 1, ids.end());
    }

    Ids Tail(Ids steps, const BridgePtr& before) { return Finished(std::move(steps), before); }

    // Connects and waits until that procedure, the `finished`-th, is over.
    void ConnectAndWait(size_t finished) {
        flow->ConnectToBridge();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, finished));
        Drain();
    }

    // The connection monitor reports the bridge of the last message lost.
    void LoseTheBridge() {
        const auto lost = ActiveBridgeOfLastMessage()->Clone();
        lost->SetIsValidIp(false);
        flow->OnBridgeMonitorEvent(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, ID_BRIDGE_DISCONNECTED, lost));
        ASSERT_TRUE(recorder.WaitForCount(ID_BRIDGE_DISCONNECTED, 1));
        Drain();
    }
};

const Ids kConnectToFull = {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED,
    ID_START_RETRIEVING_SMALL, ID_FINISH_RETRIEVING_SMALL, ID_START_RETRIEVING};

// What the full retrieval found decides between ready and action required.
TEST_F(ConnectionFlowRetrievalTest, FullRetrievalOutcomeAndGroupSelection) {
    struct Case {
        const char* what;
        std::function<void(Bridge&)> found;
        Ids after;
        std::string selected;
    };
    auto groups = [](int count) {
        auto list = std::make_shared<GroupList>();
        for (int i = 1; i <= count; ++i) {
            auto group = std::make_shared<Group>();
            group->SetId("g" + std::to_string(i));
            list->push_back(group);
        }
        return list;
    };
    const Case cases[] = {
        {"one group, none selected, is selected", [&](Bridge& b) { b.SetGroups(groups(1)); },
            {ID_FINISH_RETRIEVING_READY_TO_START, ID_START_SAVING, ID_FINISH_SAVING_SAVED, ID_DONE_COMPLETED}, "g1"},
        {"two groups, none selected, ask", [&](Bridge& b) { b.SetGroups(groups(2)); },
            {ID_FINISH_RETRIEVING_ACTION_REQUIRED, ID_DONE_ACTION_REQUIRED, ID_SELECT_GROUP, ID_START_SAVING,
                ID_FINISH_SAVING_SAVED},
            "1"},
        {"stored selection still present",
            [&](Bridge& b) {
                b.SetGroups(groups(3));
                b.SetSelectedGroup("g2");
            },
            {ID_FINISH_RETRIEVING_READY_TO_START, ID_START_SAVING, ID_FINISH_SAVING_SAVED, ID_DONE_COMPLETED}, "g2"},
        {"busy counts as ready",
            [&](Bridge& b) {
                b.SetGroups(groups(1));
                b.SetIsBusy(true);
            },
            {ID_FINISH_RETRIEVING_READY_TO_START, ID_START_SAVING, ID_FINISH_SAVING_SAVED}, "g1"},
        {"no groups", [&](Bridge& b) { b.SetGroups(groups(0)); },
            {ID_FINISH_RETRIEVING_ACTION_REQUIRED, ID_DONE_ACTION_REQUIRED, ID_NO_GROUP_AVAILABLE, ID_START_SAVING,
                ID_FINISH_SAVING_SAVED},
            "1"},
        {"short client key", [](Bridge& b) { b.SetClientKey("short"); },
            {ID_FINISH_RETRIEVING_ACTION_REQUIRED, ID_DONE_ACTION_REQUIRED, ID_INTERNAL_ERROR, ID_START_SAVING,
                ID_FINISH_SAVING_SAVED},
            "1"},
        {"old api", [](Bridge& b) { b.SetApiversion("1.2.0"); },
            {ID_FINISH_RETRIEVING_ACTION_REQUIRED, ID_DONE_ACTION_REQUIRED, ID_INVALID_VERSION, ID_START_SAVING,
                ID_FINISH_SAVING_SAVED},
            "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        auto stored = MakeReadyBridge(S(), "B1", "192.168.1.2");
        Store({stored});
        world->fullRule = [&c](BridgePtr& bridge) {
            c.found(*bridge);
            return OPERATION_SUCCESS;
        };
        flow->ConnectToBridge();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();

        Ids expected = kConnectToFull;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(recorder.Ids(), Tail(expected, EmptyBridge()));
        EXPECT_EQ(ActiveBridgeOfLastMessage()->GetSelectedGroup(), c.selected);
        EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
    }
}

// A failed retrieval: the bridge's flags choose between search, push-link and action required.
TEST_F(ConnectionFlowRetrievalTest, FailedRetrievalRecovery) {
    struct Case {
        const char* what;
        bool background;
        std::function<void(Bridge&)> failure;
        Ids after;
        bool finished;
        bool savedAuthorized;
    };
    const Case cases[] = {
        // Asked once more at its address (the failed read was a contact) before the search.
        {"paired bridge not answering",
         false,
         [](Bridge& b) { b.SetIsValidIp(false); },
         {ID_START_RETRIEVING_SMALL, ID_FINISH_RETRIEVING_SMALL, ID_START_RETRIEVING, ID_FINISH_RETRIEVING_FAILED,
          ID_START_SEARCHING},
         false,
         false},
        {"answers but not registered",
         false,
         [](Bridge& b) { b.SetIsAuthorized(false); },
         {ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK},
         false,
         false},
        {"answers but not registered, background",
         true,
         [](Bridge& b) { b.SetIsAuthorized(false); },
         {ID_DONE_BRIDGE_FOUND},
         true,
         false},
        {"factory-new older bridge not registered",
         false,
         [](Bridge& b) {
             b.SetIsAuthorized(false);
             b.SetIsFactoryNew(true);
         },
         {ID_START_SEARCHING},
         false,
         false},
        {"neither answering nor registered",
         false,
         [](Bridge& b) {
             b.SetIsAuthorized(false);
             b.SetIsValidIp(false);
         },
         {ID_DONE_ACTION_REQUIRED, ID_BRIDGE_NOT_FOUND, ID_START_SAVING, ID_FINISH_SAVING_SAVED},
         true,
         false},
        // A timeout says nothing about the key: the pairing is kept, also in what is saved.
        {"transient failure of a paired bridge",
         false,
         [](Bridge&) {},
         {ID_DONE_ACTION_REQUIRED, ID_BRIDGE_NOT_FOUND, ID_START_SAVING, ID_FINISH_SAVING_SAVED},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        Store({MakeReadyBridge(S(), "B1", "192.168.1.2")});
        world->fullRule = [&c](BridgePtr& bridge) {
            c.failure(*bridge);
            return OPERATION_FAILED;
        };
        if (c.background) {
            flow->ConnectToBridgeBackground();
        } else {
            flow->ConnectToBridge();
        }
        if (c.finished) {
            ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        } else {
            ASSERT_TRUE(WaitForState(c.after.back() == ID_START_SEARCHING ? ConnectionFlow::Searching
                                                                          : ConnectionFlow::Authorizing));
        }
        Drain();

        Ids expected = kConnectToFull;
        expected.push_back(ID_FINISH_RETRIEVING_FAILED);
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(recorder.Ids(), c.finished ? Tail(expected, EmptyBridge()) : expected);
        if (c.finished && !c.background) {
            const auto saved = world->Locked([&] { return world->savedActive.back(); });
            EXPECT_EQ(saved.IsAuthorized(), c.savedAuthorized);
            EXPECT_EQ(saved.GetUser(), "user-B1");
        }
    }
}

TEST_F(ConnectionFlowRetrievalTest, TheSmallRetrievalDecidesBetweenSearchPushLinkAndFull) {
    struct Case {
        const char* what;
        std::function<BridgePtr(ConnectionFlowRetrievalTest&)> stored;
        std::function<void(Bridge&)> answer;
        Msg::Id next;
    };
    const Case cases[] = {
        {"invalid model searches", [](auto& t) { return MakeReadyBridge(t.S(), "B1", "192.168.1.2"); },
            [](Bridge& b) { b.SetModelId("KWZ001"); }, ID_START_SEARCHING},
        {"paired goes on to the full retrieval", [](auto& t) { return MakeReadyBridge(t.S(), "B1", "192.168.1.2"); },
            [](Bridge&) {}, ID_START_RETRIEVING},
        {"not paired asks for the link button", [](auto& t) { return MakeFoundBridge(t.S(), "B1", "192.168.1.2"); },
            [](Bridge&) {}, ID_START_AUTHORIZING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        Store({c.stored(*this)});
        world->smallRule = [&c](const BridgePtr& bridge) {
            c.answer(*bridge);
            bridge->SetIsValidIp(true);
            return OPERATION_SUCCESS;
        };
        world->fullRule = [](BridgePtr&) { return HOLD; };
        flow->ConnectToBridge();
        ASSERT_TRUE(recorder.WaitForCount(c.next, 1));
        Drain();
        EXPECT_EQ(After(ID_FINISH_RETRIEVING_SMALL).front(), c.next);
        EXPECT_EQ(world->Locked([&] { return world->retrieverCalls.front().type; }), 0);
    }
}

TEST_F(ConnectionFlowRetrievalTest, TheFullRetrieverIsKeptUntilTheBridgeKindChanges) {
    auto older = LoadStored(MakeReadyBridge(S(), "B1", "192.168.1.2"));
    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 2));
    Drain();
    EXPECT_EQ(world->Locked([&] { return world->retrieversMade; }), 1);

    auto v2 = MakeReadyBridge(S(), "V2", "192.168.1.5");
    v2->SetModelId("KWZ003");
    v2->SetSwversion("1950000000");
    SendMonitorEvent(ID_BRIDGE_CONNECTED, v2);
    Drain();
    SendMonitorEvent(ID_BRIDGE_CONNECTED, v2);
    Drain();
    const auto calls = world->Locked([&] { return world->retrieverCalls; });
    EXPECT_EQ(world->Locked([&] { return world->retrieversMade; }), 2);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FALSE(calls[1].vornV2);
    EXPECT_TRUE(calls[3].vornV2);
}

TEST_F(ConnectionFlowRetrievalTest, ARefusedFullRetrievalStillEndsWithItsOutcome) {
    LoadStored(MakeReadyBridge(S(), "B1", "192.168.1.2"));
    world->fullAccepts = false;
    flow->Activate(nullptr);
    Drain();
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Retrieving);
    EXPECT_EQ(recorder.Count(ID_START_RETRIEVING), 0);
    flow->Abort();
    Drain();
}

// After saving: activation when wanted and ready; the stream's answer decides the outcome.
TEST_F(ConnectionFlowRetrievalTest, SavingAndActivation) {
    enum class How { Connect, Activate };
    struct Case {
        const char* what;
        How how;
        bool autoStart;
        bool renderThread;
        bool startResult;
        OperationResult saveResult;
        Ids after;  // after ID_START_SAVING
        std::vector<std::string> streamCalls;
    };
    const Case cases[] = {
        {"connect, auto start off", How::Connect, false, false, true, OPERATION_SUCCESS,
            {ID_FINISH_SAVING_SAVED, ID_DONE_COMPLETED}, {}},
        {"connect, auto start on", How::Connect, true, false, true, OPERATION_SUCCESS,
            {ID_FINISH_SAVING_SAVED, ID_START_ACTIVATING, ID_FINISH_ACTIVATING_ACTIVE, ID_DONE_COMPLETED},
            {"first.Start"}},
        {"connect, auto start on, render thread", How::Connect, true, true, true, OPERATION_SUCCESS,
            {ID_FINISH_SAVING_SAVED, ID_START_ACTIVATING, ID_FINISH_ACTIVATING_ACTIVE, ID_DONE_COMPLETED},
            {"first.StartWithRenderThread"}},
        {"activate", How::Activate, false, false, true, OPERATION_SUCCESS,
            {ID_FINISH_SAVING_SAVED, ID_START_ACTIVATING, ID_FINISH_ACTIVATING_ACTIVE, ID_DONE_COMPLETED},
            {"first.Start"}},
        {"activate, stream fails", How::Activate, false, false, false, OPERATION_SUCCESS,
            {ID_FINISH_SAVING_SAVED, ID_START_ACTIVATING, ID_FINISH_ACTIVATING_FAILED, ID_DONE_ACTION_REQUIRED,
                ID_INTERNAL_ERROR},
            {"first.Start"}},
        {"connect, save fails", How::Connect, false, false, true, OPERATION_FAILED,
            {ID_FINISH_SAVING_FAILED, ID_DONE_COMPLETED}, {}},
        {"activate, save fails", How::Activate, false, false, true, OPERATION_FAILED,
            {ID_FINISH_SAVING_FAILED, ID_START_ACTIVATING, ID_FINISH_ACTIVATING_ACTIVE, ID_DONE_COMPLETED},
            {"first.Start"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        appSettings->SetAutoStartAtConnection(c.autoStart);
        appSettings->SetUseRenderThread(c.renderThread);
        world->startResult = c.startResult;
        world->saveResult = c.saveResult;
        BridgePtr before = EmptyBridge();
        if (c.how == How::Activate) {
            before = LoadStored(MakeReadyBridge(S(), "B1", "192.168.1.2"))->Clone();
            flow->Activate(nullptr);
        } else {
            Store({MakeReadyBridge(S(), "B1", "192.168.1.2")});
            flow->ConnectToBridge();
        }
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();
        EXPECT_EQ(After(ID_START_SAVING), Tail(c.after, before));
        EXPECT_EQ(StreamCalls(), c.streamCalls);
    }
}

TEST_F(ConnectionFlowRetrievalTest, ABusyBridgeIsActivatedAndKeepsItsBusyFlag) {
    auto stored = LoadStored(MakeReadyBridge(S(), "B1", "192.168.1.2"));
    world->fullRule = [](BridgePtr& bridge) {
        bridge->SetIsBusy(true);
        return OPERATION_SUCCESS;
    };
    world->startResult = false;
    const BridgePtr before = stored->Clone();
    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();
    EXPECT_EQ(After(ID_START_SAVING), Tail({ID_FINISH_SAVING_SAVED, ID_START_ACTIVATING, ID_FINISH_ACTIVATING_FAILED,
                                               ID_DONE_ACTION_REQUIRED, ID_BRIDGE_BUSY},
                                          before));
    EXPECT_TRUE(stored->IsBusy());
}

// A paired bridge that did not answer a contact at its address is asked there once more before a
// search: a bridge that holds requests for a while (booting, a half-open connection) is back sooner
// than any search would find it. A read made while connected that fails searches at once.
TEST_F(ConnectionFlowRetrievalTest, AFailedContactAsksTheKnownAddressOnceMoreBeforeSearching) {
    struct Case {
        const char* what;
        // Of the paired bridge's small reads (the contact, the retry, then a probe beside it), the
        // first ones that get no answer.
        int smallFailures;
        bool connectedFirst;
        Ids afterFailure;
        int searches;
    };
    const Case cases[] = {
        {"answers the second time",
         1,
         false,
         {ID_START_RETRIEVING_SMALL, ID_FINISH_RETRIEVING_SMALL, ID_START_RETRIEVING},
         0},
        {"silent every time",
         3,
         false,
         {ID_START_RETRIEVING_SMALL, ID_FINISH_RETRIEVING_FAILED, ID_START_SEARCHING},
         1},
        {"a read while connected", 0, true, {ID_START_SEARCHING}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        Store({MakeReadyBridge(S(), "B1", "192.168.1.2")});
        if (c.connectedFirst) {
            flow->ConnectToBridge();
            ASSERT_TRUE(recorder.WaitForCount(ID_BRIDGE_CONNECTED, 1));
            ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
            Drain();
            recorder.Clear();
            world->fullRule = [](BridgePtr& bridge) {
                bridge->SetIsValidIp(false);
                return OPERATION_FAILED;
            };
        }
        auto failures = std::make_shared<int>(c.smallFailures);
        world->smallRule = [failures](const BridgePtr& bridge) {
            bridge->SetIsValidIp(*failures <= 0);
            return (*failures)-- > 0 ? OPERATION_FAILED : OPERATION_SUCCESS;
        };
        world->Locked([&] { world->retrieverCalls.clear(); });
        if (c.connectedFirst) {
            flow->Activate(nullptr);
        } else {
            flow->ConnectToBridge();
        }
        if (c.searches > 0) {
            ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
        } else {
            ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1))
                << ::testing::PrintToString(recorder.Ids());
        }
        Drain();
        const Ids after = After(ID_FINISH_RETRIEVING_FAILED);
        ASSERT_GE(after.size(), c.afterFailure.size()) << ::testing::PrintToString(recorder.Ids());
        EXPECT_EQ(Ids(after.begin(), after.begin() + static_cast<long>(c.afterFailure.size())), c.afterFailure);
        EXPECT_EQ(world->Locked([&] { return static_cast<int>(world->searchIpScan.size()); }), c.searches);
        if (c.searches == 0) {
            EXPECT_EQ(recorder.Count(ID_BRIDGE_CONNECTED), 1);
            // Every read of the retry went to the stored address.
            for (const auto& call : world->Locked([&] { return world->retrieverCalls; }))
                EXPECT_EQ(call.bridge->GetIpAddress(), "192.168.1.2");
        }
    }
}

// Beside the retry at the known address, fresh requests ask the address too: a bridge that never
// answers the retry (it went down a half-open connection) is taken from the first probe it answers,
// and the retry's late answer changes nothing. A probe refused at once is not repeated: the retry's
// own answer decides then. A probe still waiting when the retry fails goes on beside the search.
TEST_F(ConnectionFlowRetrievalTest, AProbeBesideAHeldRetryTakesTheBridgeItReaches) {
    struct Case {
        const char* what;
        bool probeAnswers;
        OperationResult retryAnswer;  // released after the probe's outcome
        int smallReads;
        int searches;
    };
    const Case cases[] = {
        {"the probe answers", true, OPERATION_FAILED, 3, 0},
        {"the probe is refused, the retry answers", false, OPERATION_SUCCESS, 3, 0},
        {"the probe is refused, the retry fails", false, OPERATION_FAILED, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        Store({MakeReadyBridge(S(), "B1", "192.168.1.2")});
        auto calls = std::make_shared<int>(0);
        world->smallRule = [calls, &c](const BridgePtr& bridge) {
            const int call = ++*calls;  // the contact, the retry, then the probe
            bridge->SetIsValidIp(call == 3 && c.probeAnswers);
            if (call == 2)
                return HOLD;
            return bridge->IsValidIp() ? OPERATION_SUCCESS : OPERATION_FAILED;
        };
        flow->ConnectToBridge();
        Drain();
        ASSERT_EQ(world->Locked([&] { return *calls; }), 3);
        const auto held = world->Locked([&] { return std::move(world->heldSmall); });
        ASSERT_TRUE(held);
        const auto retried = world->Locked([&] { return world->retrieverCalls[1].bridge; });
        retried->SetIsValidIp(c.retryAnswer == OPERATION_SUCCESS);
        held(c.retryAnswer, retried);
        if (c.searches > 0) {
            ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
        } else {
            ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1)) << ::testing::PrintToString(recorder.Ids());
        }
        Drain();
        EXPECT_EQ(world->Locked([&] { return *calls; }), c.smallReads);
        EXPECT_EQ(recorder.Count(ID_FINISH_RETRIEVING_SMALL), c.searches > 0 ? 0 : 1);
        EXPECT_EQ(recorder.Count(ID_BRIDGE_CONNECTED), c.searches > 0 ? 0 : 1);
        EXPECT_EQ(world->Locked([&] { return static_cast<int>(world->searchIpScan.size()); }), c.searches);
    }
}

TEST_F(ConnectionFlowRetrievalTest, AProbeThatOutlivesAFailedRetryEndsTheSearchWhenItIsAnswered) {
    Store({MakeReadyBridge(S(), "B1", "192.168.1.2")});
    auto calls = std::make_shared<int>(0);
    world->smallRule = [calls](const BridgePtr& bridge) {
        bridge->SetIsValidIp(false);
        return ++*calls == 1 ? OPERATION_FAILED : HOLD;  // the contact fails; the retry and the probe wait
    };
    flow->ConnectToBridge();
    Drain();
    auto held = world->Locked([&] { return world->heldSmalls; });
    ASSERT_EQ(held.size(), 2u);
    const auto record = [&](int call) { return world->Locked([&] { return world->retrieverCalls[call].bridge; }); };
    held[0](OPERATION_FAILED, record(1));
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));

    record(2)->SetIsValidIp(true);
    held[1](OPERATION_SUCCESS, record(2));
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1)) << ::testing::PrintToString(recorder.Ids());
    Drain();
    EXPECT_EQ(world->Locked([&] { return world->searchAborts; }), 1);
    EXPECT_EQ(recorder.Count(ID_BRIDGE_CONNECTED), 1);
    EXPECT_EQ(ActiveBridgeOfLastMessage()->GetIpAddress(), "192.168.1.2");
    // The search's late answer changes nothing.
    const auto search = world->Locked([&] { return std::move(world->heldSearch); });
    ASSERT_TRUE(search);
    search(std::make_shared<BridgeList>());
    Drain();
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
    EXPECT_EQ(recorder.Count(ID_FINISH_SEARCHING_NO_BRIDGES_FOUND), 0);
}

// A read made while no contact has reached the bridge since the load or the last loss (a start's
// connect, a connect after a load that reported the stored bridge connected, a connect after the
// bridge was reported lost) is bounded as a contact; one made while connected (the read of a start
// of the stream) keeps the request time-outs.
TEST_F(ConnectionFlowRetrievalTest, ReadsAreBoundedAsContactsOnlyWhileDisconnected) {
    const auto bounds = [&] {
        std::vector<std::pair<int, bool>> made;
        for (const auto& call : world->Locked([&] { return world->retrieverCalls; }))
            made.emplace_back(call.type, call.contactBound);
        world->Locked([&] { world->retrieverCalls.clear(); });
        return made;
    };
    const std::vector<std::pair<int, bool>> boundedConnect = {{0, true}, {1, true}};
    auto stored = MakeReadyBridge(S(), "B1", "192.168.1.2");
    Store({stored});
    flow->LoadBridge();
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();
    ASSERT_EQ(recorder.Count(ID_BRIDGE_CONNECTED), 1) << "the load tells the stored bridge connected";
    ASSERT_NO_FATAL_FAILURE(ConnectAndWait(2));
    EXPECT_EQ(bounds(), boundedConnect) << "the start's connect after the load";

    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 3));
    Drain();
    EXPECT_EQ(bounds(), (std::vector<std::pair<int, bool>>{{1, false}})) << "a start of the stream while connected";

    ASSERT_NO_FATAL_FAILURE(LoseTheBridge());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWait(4));
    EXPECT_EQ(bounds(), boundedConnect) << "a connect after the bridge was lost";
}

// A contact that the bound cuts gives the next contact a longer bound; a read that reaches the bridge
// starts it again, so the contact after the next loss has the first bound.
TEST_F(ConnectionFlowRetrievalTest, TheContactBoundGrowsWithACutAndStartsAgainOnceAReadReachesTheBridge) {
    const auto idleSeconds = [&] {
        std::vector<std::pair<int, int>> made;
        for (const auto& call : world->Locked([&] { return world->retrieverCalls; }))
            made.emplace_back(call.type, call.boundIdleSeconds);
        return made;
    };
    Store({MakeReadyBridge(S(), "B1", "192.168.1.2")});
    world->Locked([&] { world->fullReadsCut = 1; });
    ASSERT_NO_FATAL_FAILURE(ConnectAndWait(1));
    ASSERT_EQ(recorder.Count(ID_FINISH_RETRIEVING_FAILED), 1);
    ASSERT_NO_FATAL_FAILURE(ConnectAndWait(2));
    ASSERT_EQ(recorder.Count(ID_FINISH_RETRIEVING_READY_TO_START), 1);
    ASSERT_NO_FATAL_FAILURE(LoseTheBridge());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWait(3));
    EXPECT_EQ(idleSeconds(), (std::vector<std::pair<int, int>>{{0, 15}, {1, 15}, {0, 45}, {1, 45}, {0, 15}, {1, 15}}));
}

TEST_F(ConnectionFlowRetrievalTest, AlreadyStreamingIsNotReportedCompletedAgain) {
    auto stored = MakeReadyBridge(S(), "B1", "192.168.1.2");
    stored->FindSelectedGroup()->SetActive(true);
    stored->FindSelectedGroup()->SetOwner(stored->GetAppId());
    ASSERT_TRUE(stored->IsStreaming());
    Store({stored});
    flow->ConnectToBridge();
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();
    EXPECT_EQ(recorder.Count(ID_DONE_COMPLETED), 0);
    EXPECT_TRUE(StreamCalls().empty());
}

TEST_F(ConnectionFlowRetrievalTest, AGroupChosenWhileStreamingMovesTheStream) {
    auto stored = MakeReadyBridge(S(), "B1", "192.168.1.2", 2);
    stored->FindSelectedGroup()->SetActive(true);
    stored->FindSelectedGroup()->SetOwner(stored->GetAppId());
    LoadStored(stored);

    flow->SelectGroup("2");
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();
    EXPECT_EQ(stored->GetSelectedGroup(), "2");
    EXPECT_EQ(recorder.Ids()[1], ID_START_SAVING);
    EXPECT_EQ(recorder.Count(ID_START_ACTIVATING), 1);
    EXPECT_EQ(StreamCalls(), std::vector<std::string>{"first.Start"});
}

TEST_F(ConnectionFlowRetrievalTest, GroupSelectionRequests) {
    struct Case {
        const char* what;
        std::string previous;
        std::string requested;
        Ids steps;
        std::string selected;
        int saves;
    };
    const Case cases[] = {
        {"known id is saved", "1", "2", {ID_USERPROCEDURE_STARTED, ID_START_SAVING, ID_FINISH_SAVING_SAVED, ID_DONE_COMPLETED},
            "2", 1},
        {"unknown id keeps a valid selection", "1", "9", {ID_USERPROCEDURE_STARTED}, "1", 0},
        {"letter case matters", "1", "G2", {ID_USERPROCEDURE_STARTED}, "1", 0},
        {"unknown id without a valid selection", "gone", "9",
            {ID_USERPROCEDURE_STARTED, ID_DONE_ACTION_REQUIRED, ID_SELECT_GROUP}, "gone", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        auto stored = MakeReadyBridge(S(), "B1", "192.168.1.2", 2);
        stored->GetGroups()->at(1)->SetId("g2");
        if (c.requested == "2") {
            stored->GetGroups()->at(1)->SetId("2");
        }
        stored->SetSelectedGroup(c.previous);
        LoadStored(stored);
        const int savesBefore = world->Locked([&] { return static_cast<int>(world->saved.size()); });
        const BridgePtr before = stored->Clone();

        flow->SelectGroup(c.requested);
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();
        EXPECT_EQ(recorder.Ids(), Tail(c.steps, before));
        EXPECT_EQ(stored->GetSelectedGroup(), c.selected);
        EXPECT_EQ(world->Locked([&] { return static_cast<int>(world->saved.size()); }) - savesBefore, c.saves);
    }
}

TEST_F(ConnectionFlowRetrievalTest, ConnectByAddressChecksTheAddressBeforeAnyRequest) {
    struct Case {
        std::string address;
        bool acceptable;
        std::string port;  // as stored, apart from the host
    };
    const Case cases[] = {
        {"127.0.0.1", true, ""},
        {"127.0.0.1:8443", true, "8443"},
        {"[::1]:443", true, "443"},
        {"evil.example/x#", false, ""},
        {"a@b", false, ""},
        {"1.2.3.4/api/key", false, ""},
        {"1.2.3.4:0", false, ""},
        {"1.2.3.4:65536", false, ""},
        {"[::1", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Rebuild();
        world->smallRule = [](const BridgePtr&) { return HOLD; };
        flow->ConnectToBridgeWithIp(c.address);
        if (c.acceptable) {
            ASSERT_TRUE(recorder.WaitForCount(ID_START_RETRIEVING_SMALL, 1));
            Drain();
            const auto calls = world->Locked([&] { return world->retrieverCalls; });
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_TRUE(calls[0].bridge->HasAddress(c.address));
            EXPECT_EQ(calls[0].bridge->GetSslPort(), c.port);
            EXPECT_TRUE(calls[0].bridge->IsValidIp());
            continue;
        }
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();
        EXPECT_EQ(world->Locked([&] { return world->retrieverCalls.size(); }), 0u);
        EXPECT_EQ(After(ID_FINISH_LOADING_BRIDGE_CONFIGURED),
            Tail({ID_START_RETRIEVING_SMALL, ID_FINISH_RETRIEVING_FAILED, ID_DONE_ACTION_REQUIRED, ID_NO_BRIDGE_FOUND,
                     ID_START_SAVING, ID_FINISH_SAVING_SAVED},
                EmptyBridge()));
        // The saving messages tell clients that keep a list of bridges to read it again.
        EXPECT_EQ(world->Locked([&] { return world->saved.size(); }), 1u);
    }
}

TEST_F(ConnectionFlowRetrievalTest, AManualBridgeIsMarkedBeforeLoadingOnlyWhenAdmitted) {
    world->holdLoad = true;
    auto manual = MakeFoundBridge(S(), "M1", "192.168.1.8");
    manual->SetIsValidIp(false);
    flow->SetManualBridge(manual);
    ASSERT_TRUE(WaitForState(ConnectionFlow::Loading));
    EXPECT_TRUE(manual->IsValidIp());
    EXPECT_TRUE(manual->IsAuthorized());

    auto other = MakeFoundBridge(S(), "M2", "192.168.1.9");
    other->SetIsValidIp(false);
    flow->SetManualBridge(other);
    Drain();
    EXPECT_FALSE(other->IsValidIp());
    EXPECT_FALSE(other->IsAuthorized());
    flow->Abort();
    Drain();
}

TEST_F(ConnectionFlowRetrievalTest, ResetsReplaceTheActiveBridgeOrEverythingAndSave) {
    struct Case {
        bool all;
        std::size_t left;
    };
    for (const Case c : {Case{false, 3}, Case{true, 1}}) {
        SCOPED_TRACE(c.all ? "all" : "bridge");
        Rebuild();
        auto streaming = MakeReadyBridge(S(), "B3", "192.168.1.4");
        streaming->FindSelectedGroup()->SetActive(true);
        streaming->FindSelectedGroup()->SetOwner(streaming->GetAppId());
        Store({MakeReadyBridge(S(), "B1", "192.168.1.2"), MakeReadyBridge(S(), "B2", "192.168.1.3"), streaming});
        flow->LoadBridge();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();
        recorder.Clear();

        c.all ? flow->ResetAll() : flow->ResetBridge();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();
        const auto ids = recorder.Ids();
        ASSERT_GE(ids.size(), 4u);
        EXPECT_EQ(Ids(ids.begin(), ids.begin() + 4),
            (Ids{ID_USERPROCEDURE_STARTED, ID_DONE_RESET, ID_START_SAVING, ID_FINISH_SAVING_SAVED}));
        EXPECT_TRUE(recorder.All()[1].bridge->IsEmpty());
        EXPECT_EQ(StreamCalls(), std::vector<std::string>{"first.Stop"});
        const auto saved = world->Locked([&] { return world->saved.back(); });
        ASSERT_EQ(saved->GetBridges()->size(), c.left);
        EXPECT_TRUE(saved->GetBridges()->back()->IsEmpty());
        if (!c.all) {
            EXPECT_EQ(saved->GetBridges()->front()->GetId(), "B1");
        }
    }
}

TEST_F(ConnectionFlowRetrievalTest, ANewBridgeRequestStopsTheStreamAndStartsFromAnEmptyBridge) {
    auto streaming = MakeReadyBridge(S(), "B1", "192.168.1.2");
    streaming->FindSelectedGroup()->SetActive(true);
    streaming->FindSelectedGroup()->SetOwner(streaming->GetAppId());
    LoadStored(streaming);
    flow->ConnectToNewBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
    EXPECT_EQ(StreamCalls(), std::vector<std::string>{"first.Stop"});
    auto all = recorder.All();
    ASSERT_EQ(all[1].id, ID_START_LOADING);
    EXPECT_NE(all[1].bridge, streaming);
    EXPECT_EQ(all[1].bridge->GetId(), "");
    flow->Abort();
    Drain();
}

TEST_F(ConnectionFlowRetrievalTest, DeactivateStopsTheStreamAndReportsTheChange) {
    auto streaming = MakeReadyBridge(S(), "B1", "192.168.1.2");
    streaming->FindSelectedGroup()->SetActive(true);
    streaming->FindSelectedGroup()->SetOwner(streaming->GetAppId());
    LoadStored(streaming);
    auto second = std::make_shared<FakeStream>(world, "second");

    flow->Deactivate(second);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();
    const Ids ids = recorder.Ids();
    EXPECT_EQ(ids.front(), ID_USERPROCEDURE_STARTED);
    EXPECT_NE(std::find(ids.begin(), ids.end(), ID_STREAMING_DISCONNECTED), ids.end());
    EXPECT_EQ(ids.back(), ID_USERPROCEDURE_FINISHED);
    EXPECT_EQ(StreamCalls(), std::vector<std::string>{"second.Stop"});

    // The stream given last stays in use.
    recorder.Clear();
    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    EXPECT_EQ(StreamCalls(), (std::vector<std::string>{"second.Stop", "second.Start"}));
}

TEST_F(ConnectionFlowRetrievalTest, AStreamGivenWhileBusyReplacesTheStreamAlthoughItIsDropped) {
    LoadStored(MakeReadyBridge(S(), "B1", "192.168.1.2"));
    world->smallRule = [](const BridgePtr&) { return HOLD; };
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Retrieving));
    flow->Activate(std::make_shared<FakeStream>(world, "second"));
    flow->Abort();
    Drain();
    recorder.Clear();
    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    EXPECT_EQ(StreamCalls(), std::vector<std::string>{"second.Start"});
}

// A full read empties the bridge's lists and fills them one request at a time. The flow saves also
// after a read that failed on its way, but the file keeps the lists of the last read that succeeded.
TEST_F(ConnectionFlowRetrievalTest, OnlyAWholeReadChangesTheStoredLists) {
    struct Case {
        const char* what;
        std::vector<std::string> readGroups;
        bool whole;
        OperationResult result;
        std::vector<std::string> storedGroups;
    } cases[] = {
        {"emptied, then failed", {}, false, OPERATION_FAILED, {"1", "2"}},
        {"cut after the first area", {"1"}, false, OPERATION_FAILED, {"1", "2"}},
        {"read whole", {"1", "3"}, true, OPERATION_SUCCESS, {"1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        Store({MakeReadyBridge(S(), "B1", "192.168.1.2", 2)});
        world->fullRule = [&c](BridgePtr& bridge) {
            auto groups = std::make_shared<GroupList>();
            for (const std::string& id : c.readGroups) {
                groups->push_back(std::make_shared<Group>());
                groups->back()->SetId(id);
            }
            bridge->SetGroups(groups);
            bridge->SetZones(std::make_shared<ZoneList>());
            bridge->SetListsRead(c.whole);
            return c.result;
        };
        flow->ConnectToBridge();
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        Drain();

        ASSERT_EQ(recorder.Count(ID_FINISH_SAVING_SAVED), 1);
        const auto saved = world->Locked([&] { return world->savedActive.back(); });
        std::vector<std::string> stored;
        const GroupListPtr groups = saved.GetGroups();
        for (const GroupPtr& group : *groups) {
            stored.push_back(group->GetId());
        }
        EXPECT_EQ(stored, c.storedGroups);
    }
}

}  // namespace
}  // namespace qirstream::test

#include "FlowFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace qirstream::test {
namespace {

using enum FeedbackMessage::Id;
using Ids = std::vector<Msg::Id>;

enum class Request { Connect, Background, New };

class ConnectionFlowSearchTest : public FlowFixture {
public:
    void Send(Request request) {
        switch (request) {
        case Request::Connect:
            flow->ConnectToBridge();
            break;
        case Request::Background:
            flow->ConnectToBridgeBackground();
            break;
        case Request::New:
            flow->ConnectToNewBridge();
            break;
        }
    }

    // Waits until the flow rests: idle, or held in a stage by a fake.
    void Settle() {
        for (int round = 0; round < 3; ++round) {
            Drain();
        }
    }

    const std::shared_ptr<BridgeSettings>& S() { return world->settings; }
};

// The decisions of the search completion. Small retrievals that follow a search are held, and
// push-link candidates wait for their button, so each row stops at the stage the search chose.
TEST_F(ConnectionFlowSearchTest, SearchResultDecidesTheNextStage) {
    const Ids loadEmpty = {
        ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED, ID_START_SEARCHING};
    const Ids loadStoredAnsweringUnpaired = {
        ID_USERPROCEDURE_STARTED,    ID_START_LOADING,  ID_FINISH_LOADING_BRIDGE_CONFIGURED, ID_START_RETRIEVING_SMALL,
        ID_FINISH_RETRIEVING_FAILED, ID_START_SEARCHING};
    // The stored bridge is asked twice at its address (the contact, then once more) before the search.
    const Ids loadStoredUnreachable = {ID_USERPROCEDURE_STARTED,
                                       ID_START_LOADING,
                                       ID_FINISH_LOADING_BRIDGE_CONFIGURED,
                                       ID_START_RETRIEVING_SMALL,
                                       ID_FINISH_RETRIEVING_FAILED,
                                       ID_START_RETRIEVING_SMALL,
                                       ID_FINISH_RETRIEVING_FAILED,
                                       ID_START_SEARCHING};
    auto join = [](Ids a, const Ids& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    struct Case {
        const char* what;
        Request request;
        // Stored bridges and the answers of the fakes.
        std::function<void(ConnectionFlowSearchTest&)> arrange;
        Ids expected;
        bool finished;
        ConnectionFlow::State state;
        std::vector<bool> ipScans;
        std::size_t listed;  // size of the list of the search's last outcome message
    };
    auto unreachableStored = [](ConnectionFlowSearchTest& t, const BridgePtr& stored) {
        t.Store({stored});
        auto calls = std::make_shared<int>(0);
        t.world->smallRule = [calls](const BridgePtr& bridge) {
            if ((*calls)++ > 1) {
                return HOLD;
            }
            bridge->SetIsValidIp(false);
            return OPERATION_FAILED;
        };
    };
    const Case cases[] = {
        {"nothing found, background",
         Request::Background,
         [](auto& t) { t.world->searchResults.push_back(std::make_shared<BridgeList>()); },
         join(loadEmpty, {ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, ID_DONE_NO_BRIDGE_FOUND}),
         true,
         ConnectionFlow::Idle,
         {false},
         0},
        {"nothing found in the first search",
         Request::Connect,
         [](auto& t) { t.world->searchResults.push_back(std::make_shared<BridgeList>()); },
         join(loadEmpty, {ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, ID_START_SEARCHING}),
         false,
         ConnectionFlow::SearchingAgain,
         {false, true},
         0},
        {"nothing found twice",
         Request::Connect,
         [](auto& t) {
             t.world->searchResults.push_back(std::make_shared<BridgeList>());
             t.world->searchResults.push_back(std::make_shared<BridgeList>());
         },
         join(loadEmpty,
              {ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, ID_START_SEARCHING, ID_FINISH_SEARCHING_NO_BRIDGES_FOUND,
               ID_DONE_ACTION_REQUIRED, ID_NO_BRIDGE_FOUND, ID_START_SAVING, ID_FINISH_SAVING_SAVED}),
         true,
         ConnectionFlow::Idle,
         {false, true},
         0},
        {"unreachable bridges only",
         Request::Connect,
         [](auto& t) {
             auto gone = MakeFoundBridge(t.S(), "B3", "192.168.1.3");
             gone->SetIsValidIp(false);
             t.world->searchResults.push_back(ListOf({gone}));
         },
         join(loadEmpty, {ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, ID_START_SEARCHING}),
         false,
         ConnectionFlow::SearchingAgain,
         {false, true},
         0},
        {"no valid model, background, nothing stored",
         Request::Background,
         [](auto& t) { t.world->searchResults.push_back(ListOf({MakeFoundBridge(t.S(), "B3", "192.168.1.3", "")})); },
         join(loadEmpty, {ID_FINISH_SEARCHING_INVALID_BRIDGES_FOUND, ID_DONE_NO_BRIDGE_FOUND}),
         true,
         ConnectionFlow::Idle,
         {false},
         0},
        {"no valid model, background, a bridge stored",
         Request::Background,
         [unreachableStored](auto& t) {
             unreachableStored(t, MakeReadyBridge(t.S(), "B1", "192.168.1.2"));
             t.world->searchResults.push_back(ListOf({MakeFoundBridge(t.S(), "B3", "192.168.1.3", "")}));
         },
         join(loadStoredUnreachable, {ID_FINISH_SEARCHING_INVALID_BRIDGES_FOUND, ID_DONE_ACTION_REQUIRED,
                                      ID_BRIDGE_NOT_FOUND, ID_START_SAVING, ID_FINISH_SAVING_SAVED}),
         true,
         ConnectionFlow::Idle,
         {false},
         0},
        {"no valid model, connect",
         Request::Connect,
         [](auto& t) {
             t.world->searchResults.push_back(ListOf(
                 {MakeFoundBridge(t.S(), "B3", "192.168.1.3", ""), MakeFoundBridge(t.S(), "B4", "192.168.1.4", "")}));
         },
         join(loadEmpty, {ID_FINISH_SEARCHING_INVALID_BRIDGES_FOUND, ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK}),
         false,
         ConnectionFlow::Authorizing,
         {false},
         2},
        {"an older stored bridge moves to a newer one",
         Request::Connect,
         [unreachableStored](auto& t) {
             unreachableStored(t, MakeReadyBridge(t.S(), "B1", "192.168.1.2"));
             auto newer = MakeFoundBridge(t.S(), "B3", "192.168.1.3", "KWZ003");
             t.world->searchResults.push_back(ListOf({newer}));
             t.world->migrationResult = newer;
         },
         join(loadStoredUnreachable, {ID_FINISH_SEARCH_BRIDGES_FOUND, ID_START_RETRIEVING_SMALL}),
         false,
         ConnectionFlow::Retrieving,
         {false},
         1},
        {"a factory-new older bridge is paired again",
         Request::Connect,
         [](auto& t) {
             auto stored = MakeFoundBridge(t.S(), "B1", "192.168.1.2");
             t.Store({stored});
             t.world->smallRule = [](const BridgePtr& bridge) {
                 bridge->SetIsValidIp(true);
                 bridge->SetIsFactoryNew(true);
                 return OPERATION_FAILED;
             };
             t.world->searchResults.push_back(ListOf({MakeFoundBridge(t.S(), "B1", "192.168.1.2")}));
         },
         join(loadStoredAnsweringUnpaired, {ID_FINISH_SEARCH_BRIDGES_FOUND, ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK}),
         false,
         ConnectionFlow::Authorizing,
         {false},
         1},
        {"the stored bridge found at a new address",
         Request::Connect,
         [unreachableStored](auto& t) {
             unreachableStored(t, MakeReadyBridge(t.S(), "B1", "192.168.1.2"));
             t.world->searchResults.push_back(ListOf({MakeFoundBridge(t.S(), "B1", "192.168.1.7")}));
         },
         join(loadStoredUnreachable, {ID_FINISH_SEARCH_BRIDGES_FOUND, ID_START_RETRIEVING_SMALL}),
         false,
         ConnectionFlow::Retrieving,
         {false},
         1},
        {"unknown bridges, background",
         Request::Background,
         [](auto& t) { t.world->searchResults.push_back(ListOf({MakeFoundBridge(t.S(), "B3", "192.168.1.3")})); },
         join(loadEmpty, {ID_FINISH_SEARCH_BRIDGES_FOUND, ID_DONE_BRIDGE_FOUND}),
         true,
         ConnectionFlow::Idle,
         {false},
         1},
        {"unknown bridges, duplicates dropped",
         Request::Connect,
         [](auto& t) {
             auto unreachable = MakeFoundBridge(t.S(), "B5", "192.168.1.5");
             unreachable->SetIsValidIp(false);
             t.world->searchResults.push_back(
                 ListOf({MakeFoundBridge(t.S(), "B3", "192.168.1.3"), MakeFoundBridge(t.S(), "B3b", "192.168.1.3"),
                         unreachable, MakeFoundBridge(t.S(), "B4", "192.168.1.4")}));
         },
         join(loadEmpty, {ID_FINISH_SEARCH_BRIDGES_FOUND, ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK}),
         false,
         ConnectionFlow::Authorizing,
         {false},
         2},
        {"a new-bridge request pairs even with the stored bridge found",
         Request::New,
         [](auto& t) {
             t.Store({MakeReadyBridge(t.S(), "B1", "192.168.1.2")});
             t.world->searchResults.push_back(ListOf({MakeFoundBridge(t.S(), "B1", "192.168.1.2")}));
             t.world->migrationResult = MakeFoundBridge(t.S(), "B9", "192.168.1.9", "KWZ003");
         },
         join({ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED, ID_START_SEARCHING},
              {ID_FINISH_SEARCH_BRIDGES_FOUND, ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK}),
         false,
         ConnectionFlow::Authorizing,
         {false},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        c.arrange(*this);
        const BridgePtr before = EmptyBridge();

        Send(c.request);
        if (c.finished) {
            ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
        } else {
            ASSERT_TRUE(WaitForState(c.state));
        }
        Settle();

        EXPECT_EQ(recorder.Ids(), c.finished ? Finished(c.expected, before) : c.expected);
        EXPECT_EQ(flow->GetState(), c.state);
        EXPECT_EQ(world->Locked([&] { return world->searchIpScan; }), c.ipScans);
        auto all = recorder.All();
        const auto outcome = std::find_if(all.rbegin(), all.rend(), [](const Recorded& m) {
            return m.id == ID_FINISH_SEARCH_BRIDGES_FOUND || m.id == ID_PRESS_PUSH_LINK || m.id == ID_DONE_BRIDGE_FOUND;
        });
        EXPECT_EQ(outcome == all.rend() ? 0u : outcome->listSize, c.listed);
        for (const auto& message : all) {
            EXPECT_EQ(message.type, all.front().type);
        }
    }
}

TEST_F(ConnectionFlowSearchTest, MigrationMakesTheNewerBridgeActiveWithoutPushLink) {
    auto stored = MakeReadyBridge(S(), "B1", "192.168.1.2");
    Store({stored});
    world->smallRule = [](const BridgePtr& bridge) {
        if (bridge->GetId() == "B1") {
            bridge->SetIsValidIp(false);
            return OPERATION_FAILED;
        }
        return HOLD;
    };
    auto newer = MakeFoundBridge(S(), "B3", "192.168.1.3", "KWZ003");
    world->searchResults.push_back(ListOf({newer}));
    world->migrationResult = newer;

    flow->ConnectToBridge();
    ASSERT_TRUE(recorder.WaitForCount(ID_START_RETRIEVING_SMALL, 2));
    Settle();
    EXPECT_EQ(world->Locked([&] { return world->migrations; }), 1);
    EXPECT_EQ(recorder.All().back().bridge, newer);
    EXPECT_EQ(world->Locked([&] { return world->retrieverCalls.back().bridge; }), newer);
    EXPECT_EQ(recorder.Count(ID_START_AUTHORIZING), 0);
}

TEST_F(ConnectionFlowSearchTest, ABackgroundResultIsPairedByTheNextConnectOnly) {
    world->searchResults.push_back(
        ListOf({MakeFoundBridge(S(), "B3", "192.168.1.3"), MakeFoundBridge(S(), "B4", "192.168.1.4")}));
    flow->ConnectToBridgeBackground();
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1));
    Drain();
    const auto background = recorder.All();
    const auto found = std::find_if(
        background.begin(), background.end(), [](const Recorded& m) { return m.id == ID_DONE_BRIDGE_FOUND; });
    ASSERT_NE(found, background.end());
    EXPECT_EQ(found->listSize, 2u);

    recorder.Clear();
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    Settle();
    const auto connect = recorder.All();
    ASSERT_EQ(recorder.Ids(), (Ids{ID_USERPROCEDURE_STARTED, ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK}));
    EXPECT_EQ(connect[1].listSize, 2u);
    EXPECT_EQ(connect[2].listSize, 2u);
    EXPECT_EQ(found->listSize, 2u);  // the background message's list is left as it was

    flow->Abort();
    Drain();
    recorder.Clear();
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
    EXPECT_EQ(recorder.Ids()[1], ID_START_LOADING);
}

// Push-link passes. Retries come from the flow's scheduler, whose clock the test moves.
TEST_F(ConnectionFlowSearchTest, ABridgeThatNeverAnswersIsAskedFourTimesThenSearchedFor) {
    const std::string address = "192.168.1.3";
    world->pushLink[address] = PushLinkMode::Unreachable;
    world->searchResults.push_back(ListOf({MakeFoundBridge(S(), "B3", address)}));

    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    for (int attempt = 1; attempt < 4; ++attempt) {
        EXPECT_EQ(world->Attempts(address), attempt);
        AdvancePushLinkClock(PushLinkRetry - std::chrono::milliseconds(1));
        EXPECT_EQ(world->Attempts(address), attempt) << "a retry waits its full interval";
        AdvancePushLinkClock(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WaitForState(ConnectionFlow::Searching));
    EXPECT_EQ(world->Attempts(address), 4);
    EXPECT_EQ(recorder.Count(ID_FINISH_AUTHORIZING_FAILED), 1);
    const auto ids = recorder.Ids();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(Ids(ids.end() - 2, ids.end()), (Ids{ID_FINISH_AUTHORIZING_FAILED, ID_START_SEARCHING}));
    EXPECT_EQ(recorder.Count(ID_PRESS_PUSH_LINK), 1);
    EXPECT_EQ(world->Locked([&] { return world->searchIpScan; }), (std::vector<bool>{false, false}));
}

TEST_F(ConnectionFlowSearchTest, AnUnreachableBridgeIsGivenUpQuietlyWhileAnotherWaits) {
    const std::string gone = "192.168.1.3";
    const std::string waiting = "192.168.1.4";
    world->pushLink[gone] = PushLinkMode::Unreachable;
    world->searchResults.push_back(ListOf({MakeFoundBridge(S(), "B3", gone), MakeFoundBridge(S(), "B4", waiting)}));
    world->fullRule = [](BridgePtr&) { return HOLD; };

    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    for (int retry = 0; retry < 5; ++retry) {
        AdvancePushLinkClock(PushLinkRetry);
    }
    ASSERT_EQ(world->Attempts(gone), 4);
    EXPECT_EQ(world->Attempts(waiting), 6) << "the waiting bridge is asked at every retry";
    EXPECT_EQ(recorder.Count(ID_FINISH_AUTHORIZING_FAILED), 0);
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Authorizing);

    world->Locked([&] { world->pushLink[waiting] = PushLinkMode::Pressed; });
    AdvancePushLinkClock(PushLinkRetry);
    ASSERT_TRUE(recorder.WaitForCount(ID_FINISH_AUTHORIZING_AUTHORIZED, 1));
    ASSERT_TRUE(WaitForState(ConnectionFlow::Retrieving));
    EXPECT_EQ(world->Attempts(gone), 4);
    EXPECT_EQ(recorder.All().back().bridge->GetIpAddress(), waiting);
}

TEST_F(ConnectionFlowSearchTest, TheSecondOfTwoWaitingBridgesIsPressedAndBecomesActive) {
    const std::string first = "192.168.1.3";
    const std::string second = "192.168.1.4";
    world->searchResults.push_back(ListOf({MakeFoundBridge(S(), "B3", first), MakeFoundBridge(S(), "B4", second)}));
    world->fullRule = [](BridgePtr&) { return HOLD; };

    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    EXPECT_GE(world->Attempts(first), 1);
    EXPECT_GE(world->Attempts(second), 1);
    world->Locked([&] { world->pushLink[second] = PushLinkMode::Pressed; });
    AdvancePushLinkClock(PushLinkRetry);

    ASSERT_TRUE(recorder.WaitForCount(ID_FINISH_AUTHORIZING_AUTHORIZED, 1));
    ASSERT_TRUE(WaitForState(ConnectionFlow::Retrieving));
    auto all = recorder.All();
    const auto authorized = std::find_if(
        all.begin(), all.end(), [](const Recorded& m) { return m.id == ID_FINISH_AUTHORIZING_AUTHORIZED; });
    EXPECT_EQ(authorized->bridge->GetIpAddress(), second);
    EXPECT_TRUE(authorized->bridge->IsAuthorized());
    EXPECT_EQ(authorized->listSize, 1u);
    EXPECT_EQ((authorized + 1)->id, ID_START_RETRIEVING);

    // The first bridge's pending retry went with the pass.
    const int firstAttempts = world->Attempts(first);
    AdvancePushLinkClock(10 * PushLinkRetry);
    EXPECT_EQ(world->Attempts(first), firstAttempts);
}

TEST_F(ConnectionFlowSearchTest, ALaterPassRetriesAgainAfterAnAbortedOne) {
    const std::string address = "192.168.1.3";
    world->searchResults.push_back(ListOf({MakeFoundBridge(S(), "B3", address)}));
    world->searchResults.push_back(ListOf({MakeFoundBridge(S(), "B3", address)}));
    world->fullRule = [](BridgePtr&) { return HOLD; };
    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    flow->Abort();
    Drain();

    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Authorizing));
    const int before = world->Attempts(address);
    world->Locked([&] { world->pushLink[address] = PushLinkMode::Pressed; });
    // Only a retry from the restarted scheduler can see the pressed button.
    AdvancePushLinkClock(PushLinkRetry);
    ASSERT_TRUE(recorder.WaitForCount(ID_FINISH_AUTHORIZING_AUTHORIZED, 1));
    EXPECT_GT(world->Attempts(address), before);
}

TEST_F(ConnectionFlowSearchTest, APressedBridgeIsActiveAfterTheFirstAttempt) {
    const std::string address = "192.168.1.3";
    world->pushLink[address] = PushLinkMode::Pressed;
    world->searchResults.push_back(ListOf({MakeFoundBridge(S(), "B3", address)}));
    world->fullRule = [](BridgePtr&) { return HOLD; };

    flow->ConnectToBridge();
    ASSERT_TRUE(WaitForState(ConnectionFlow::Retrieving));
    const Ids expected = {ID_USERPROCEDURE_STARTED, ID_START_LOADING, ID_FINISH_LOADING_BRIDGE_CONFIGURED,
        ID_START_SEARCHING, ID_FINISH_SEARCH_BRIDGES_FOUND, ID_START_AUTHORIZING, ID_PRESS_PUSH_LINK,
        ID_FINISH_AUTHORIZING_AUTHORIZED, ID_START_RETRIEVING};
    EXPECT_EQ(recorder.Ids(), expected);
    EXPECT_EQ(world->Attempts(address), 1);
    EXPECT_EQ(recorder.All().back().bridge->GetIpAddress(), address);
}

}  // namespace
}  // namespace qirstream::test

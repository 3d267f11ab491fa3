#include "BridgeSimSupport.h"
#include "common/log/LogSinkCapture.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/bridge/StreamStarter.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace qirstream {
namespace {

using corvane::test::SimBridge;

// Two areas, 200 (ours to select) and 201 (streamed by another application), one session.
class StreamStarterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        sim.ClearRequests();
    }

    std::shared_ptr<Bridge> MakeBridge(bool vornV2) {
        auto bridge = corvane::test::PairedBridge(sim, vornV2);
        ours = std::make_shared<Group>();
        ours->SetId(vornV2 ? sim.V2Id("areas", "200") : "200");
        theirs = std::make_shared<Group>();
        theirs->SetId(vornV2 ? sim.V2Id("areas", "201") : "201");
        theirs->SetActive(true);
        theirs->SetOwner("other-application");
        bridge->SetGroups(std::make_shared<GroupList>(GroupList{ours, theirs}));
        bridge->SetSelectedGroup(ours->GetId());
        bridge->SetMaxNoStreamingSessions(1);
        return bridge;
    }

    StreamStarter Starter(const std::shared_ptr<Bridge>& bridge) {
        return StreamStarter(bridge, std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>()));
    }

    // "<method> <target> <body>" of every logged request.
    std::vector<std::string> Sent() const {
        std::vector<std::string> lines;
        for (const auto& request : sim.Requests()) {
            lines.push_back(request.method + " " + request.target + " " + request.body);
        }
        return lines;
    }

    std::string AreaPut(const GroupPtr& group, const char* action) const {
        return "PUT /vorn/v2/resource/entertainment_configuration/" + group->GetId() + " {\"action\":\"" + action +
               "\"}";
    }

    // The starter changes a copy of an area that takes its place: the record holds the area as it is now.
    static GroupPtr InRecord(const std::shared_ptr<Bridge>& bridge, const GroupPtr& area) {
        return bridge->FindGroup(area->GetId());
    }

    SimBridge& sim = SimBridge::Get("two-areas-one-busy.json");
    GroupPtr ours;
    GroupPtr theirs;
};

TEST_F(StreamStarterTest, Override2StopsTheOtherAreaThenStartsAndStops) {
    auto bridge = MakeBridge(true);
    auto starter = Starter(bridge);
    ASSERT_TRUE(starter.Start(std::int32_t{2})) << ::testing::PrintToString(Sent());
    EXPECT_TRUE(InRecord(bridge, ours)->IsActive());
    EXPECT_EQ(InRecord(bridge, ours)->GetOwner(), corvane::test::simAppId);
    EXPECT_FALSE(InRecord(bridge, theirs)->IsActive());
    EXPECT_EQ(bridge->GetStatus(), BRIDGE_STREAMING);

    starter.Stop();
    EXPECT_FALSE(InRecord(bridge, ours)->IsActive());
    EXPECT_EQ(InRecord(bridge, ours)->GetOwner(), "");
    EXPECT_EQ(bridge->GetStatus(), BRIDGE_READY);
    EXPECT_EQ(Sent(), (std::vector<std::string>{AreaPut(theirs, "stop"), AreaPut(ours, "start"), AreaPut(ours, "stop")}));
}

TEST_F(StreamStarterTest, Override2WithFreeSessionStopsNothingFirst) {
    auto bridge = MakeBridge(true);
    bridge->SetMaxNoStreamingSessions(2);  // the record believes a session is free; the bridge disagrees
    auto starter = Starter(bridge);
    ASSERT_TRUE(starter.Start(std::int32_t{2}));
    EXPECT_FALSE(bridge->IsBusy());
    // Refused as busy (503), so: stop the other area, stop ours, start again.
    EXPECT_EQ(Sent(), (std::vector<std::string>{AreaPut(ours, "start"), AreaPut(theirs, "stop"), AreaPut(ours, "stop"),
                                                AreaPut(ours, "start")}));
    EXPECT_FALSE(InRecord(bridge, theirs)->IsActive());
    EXPECT_TRUE(InRecord(bridge, ours)->IsActive());
}

TEST_F(StreamStarterTest, Override0RefusedAsBusyDoesNotRetry) {
    auto bridge = MakeBridge(true);
    bridge->SetMaxNoStreamingSessions(2);
    auto starter = Starter(bridge);
    EXPECT_FALSE(starter.Start(false));
    EXPECT_TRUE(bridge->IsBusy());
    EXPECT_EQ(Sent(), (std::vector<std::string>{AreaPut(ours, "start")}));
}

struct DecisionCase {
    const char* name;
    int activationOverride;
    int maxSessions;
    bool selectedActive;
    bool otherActive;
    const char* logged;
};

class StreamStarterDecisions : public StreamStarterTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(StreamStarterDecisions, RefusesWithoutARequest) {
    const auto& row = GetParam();
    auto bridge = MakeBridge(true);
    bridge->SetMaxNoStreamingSessions(row.maxSessions);
    ours->SetActive(row.selectedActive);
    theirs->SetActive(row.otherActive);

    corvane::test::LogSinkCapture log;
    auto starter = Starter(bridge);
    EXPECT_FALSE(starter.Start(std::int32_t(row.activationOverride)));
    EXPECT_TRUE(log.contains(row.logged)) << row.logged;
    EXPECT_TRUE(sim.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Vorn, StreamStarterDecisions,
    ::testing::Values(
        DecisionCase{"override0SelectedActive", 0, 2, true, false,
                     "StreamStarter: can't start streaming since no session available or current entertainment area "
                     "already being streamed to."},
        DecisionCase{"override0NoSession", 0, 1, false, true,
                     "StreamStarter: can't start streaming since no session available or current entertainment area "
                     "already being streamed to."},
        DecisionCase{"override1NoSession", 1, 1, false, true,
                     "StreamStarter: can't start streaming since no session available and current entertainment area "
                     "is not being streamed to."},
        DecisionCase{"override2NothingToStop", 2, 0, false, false,
                     "StreamStarter: unexpected state, no stream session available and no entertainment area being "
                     "streamed to!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamStarterTest, Version1StartsAtOnceAndReadsErrors) {
    auto bridge = MakeBridge(false);
    bridge->SetMaxNoStreamingSessions(0);  // no decision step for version 1
    bridge->SetSelectedGroup("201");
    auto starter = Starter(bridge);
    EXPECT_FALSE(starter.Start(false));
    EXPECT_TRUE(bridge->IsBusy());  // error type 307
    const std::string prefix = std::string("PUT /api/") + corvane::test::simUser + "/groups/";
    EXPECT_EQ(Sent(), (std::vector<std::string>{prefix + "201 {\"stream\":{\"active\":true}}"}));

    bridge->SetSelectedGroup("200");
    sim.ClearRequests();
    EXPECT_TRUE(starter.StopGroup("201"));
    EXPECT_FALSE(InRecord(bridge, theirs)->IsActive());
    EXPECT_TRUE(starter.Start(false));
    EXPECT_FALSE(bridge->IsBusy());
    EXPECT_TRUE(InRecord(bridge, ours)->IsActive());
    // A version 1 key is also the application id.
    EXPECT_EQ(InRecord(bridge, ours)->GetOwner(), corvane::test::simUser);
    starter.Stop();
    EXPECT_FALSE(InRecord(bridge, ours)->IsActive());
    EXPECT_EQ(Sent(), (std::vector<std::string>{prefix + "201 {\"stream\":{\"active\":false}}",
                                                prefix + "200 {\"stream\":{\"active\":true}}",
                                                prefix + "200 {\"stream\":{\"active\":false}}"}));
}

struct ReplyCase {
    const char* name;
    bool vornV2;
    int status;
    const char* body;
    bool authorized;
    bool busy;
    bool groupKept;
};

class StreamStarterReplies : public StreamStarterTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(StreamStarterReplies, OutcomeOnTheRecord) {
    const auto& row = GetParam();
    auto bridge = MakeBridge(row.vornV2);
    bridge->SetMaxNoStreamingSessions(3);
    std::string fault = std::string(R"({"path":")" + std::string(row.vornV2 ? "/vorn/v2/resource/*" : "/api/*") + R"(","method":"PUT","status":)") + std::to_string(row.status) +
                        ",\"body\":" + support::JSONNode::make_string("", row.body).write() + "}";
    ASSERT_EQ(sim.Control("POST", "/control/faults", fault), 200);
    auto starter = Starter(bridge);
    EXPECT_FALSE(starter.Start(false));
    EXPECT_EQ(bridge->IsAuthorized(), row.authorized);
    EXPECT_EQ(bridge->IsBusy(), row.busy);
    EXPECT_EQ(bridge->FindGroup(ours->GetId()) != nullptr, row.groupKept);
    EXPECT_TRUE(bridge->IsValidIp());
    EXPECT_FALSE(ours->IsActive());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StreamStarterReplies,
    ::testing::Values(ReplyCase{"v2Unauthorised", true, 200, R"({"errors":[{"http_error":401}]})", false, false, true},
                      ReplyCase{"v2BadRequest", true, 200, R"({"errors":[{"x":1},{"http_error":400}]})", true, true,
                                true},
                      ReplyCase{"v2StringCode", true, 200, R"({"errors":[{"http_error":"oops"}]})", true, false, true},
                      ReplyCase{"v1Unauthorised", false, 200, R"([{"error":{"type":1}}])", false, false, true},
                      ReplyCase{"v1GroupGone", false, 200, R"([{"error":{"type":3}}])", true, false, false},
                      ReplyCase{"v1NotArray", false, 200, R"({"success":true})", true, false, true},
                      ReplyCase{"serverError", true, 500, R"({"errors":[{"http_error":503}]})", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a start request the bridge holds is sent again: one refused at once ends the start at once.
TEST_F(StreamStarterTest, UnreachableBridgeIsMarked) {
    auto bridge = MakeBridge(true);
    bridge->SetSslPort("1");
    auto starter = Starter(bridge);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(starter.Start(std::int32_t{2}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(StreamStarter::StartAttemptSeconds));
    EXPECT_FALSE(bridge->IsValidIp());
}

}  // namespace
}  // namespace qirstream

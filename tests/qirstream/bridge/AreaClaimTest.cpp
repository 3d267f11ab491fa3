// The area's start and stop through a shared area claim, against the bridge simulator holding
// them: the bound that a quit sets from its own thread gives up a start in flight at once (the
// stop follows, since the bridge may have started the area), a stop at the bound's deadline, and
// the given-up start is kept for the stop the quit sends again when the bound ends, and so is a stop
// the bridge refused; the log tells how long a stop cut at the bound waited.

#include "BridgeSimSupport.h"
#include "common/log/LogSinkCapture.h"
#include "common/wait/Eventually.h"

#include "qirstream/bridge/AreaClaim.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/bridge/StreamStarter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace qirstream {
namespace {

using namespace std::chrono_literals;
using corvane::test::SimBridge;

constexpr const char* kHoldAreaRequests =
    R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","action":"hang"})";

class AreaClaimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        sim.ClearRequests();
        bridge = corvane::test::PairedBridge(sim, true);
        auto area = std::make_shared<Group>();
        area->SetId(sim.V2Id("areas", "200"));
        bridge->SetGroups(std::make_shared<GroupList>(GroupList{area}));
        bridge->SetSelectedGroup(area->GetId());
        bridge->SetMaxNoStreamingSessions(1);
    }

    StreamStarter Starter() {
        return StreamStarter(bridge, std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>()), claim);
    }

    int AreaRequests(const std::string& action) const {
        int count = 0;
        for (const auto& request : sim.Requests()) {
            count += request.method == "PUT" && request.body.find("\"" + action + "\"") != std::string::npos;
        }
        return count;
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    std::shared_ptr<Bridge> bridge;
    std::shared_ptr<AreaClaim> claim = std::make_shared<AreaClaim>();
};

TEST_F(AreaClaimTest, AStartHeldWhenTheBoundBeginsIsGivenUpAtOnceAndFollowedByTheStop) {
    ASSERT_EQ(sim.Control("POST", "/control/faults", kHoldAreaRequests), 200);
    auto started = std::async(std::launch::async, [this] { return Starter().Start(std::int32_t{0}); });
    ASSERT_TRUE(corvane::test::Eventually([&] { return AreaRequests("start") == 1; }, 10s));
    ASSERT_EQ(started.wait_for(200ms), std::future_status::timeout) << "the start was not held";

    const auto bound = std::chrono::steady_clock::now();
    ASSERT_TRUE(claim->Bound());
    // The start is given up at once; the stop that follows is held until the bound's deadline.
    ASSERT_EQ(started.wait_for(std::chrono::seconds(AreaClaim::BoundSeconds + 3)), std::future_status::ready);
    EXPECT_FALSE(started.get());
    EXPECT_GE(std::chrono::steady_clock::now() - bound, std::chrono::seconds(AreaClaim::BoundSeconds) - 100ms);
    EXPECT_EQ(AreaRequests("stop"), 1);

    // The bound has ended: the given-up start is handed out once, and its stop, sent again now,
    // gets a few seconds of its own past the deadline.
    ASSERT_EQ(sim.Control("DELETE", "/control/faults"), 200);
    const auto givenUp = claim->AwaitBoundEndAfterGivenUpStart();
    ASSERT_NE(givenUp, nullptr);
    EXPECT_EQ(givenUp->GetSelectedGroup(), bridge->GetSelectedGroup());
    EXPECT_EQ(claim->AwaitBoundEndAfterGivenUpStart(), nullptr);
    EXPECT_TRUE(StreamStarter(givenUp, std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>()), claim)
                    .StopGroup(givenUp->GetSelectedGroup()));
    EXPECT_EQ(AreaRequests("stop"), 2);
}

// The bridge holds only the start, and answers the stop that follows it at once: the stop sent
// again waits for the bound's end, when a start that the bridge carried out meanwhile is undone.
TEST_F(AreaClaimTest, AfterAGivenUpStartTheStopIsSentAgainWhenTheBoundEnds) {
    ASSERT_EQ(sim.Control("POST", "/control/faults",
                          R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","action":"hang",)"
                          R"("count":1})"),
              200);
    auto started = std::async(std::launch::async, [this] { return Starter().Start(std::int32_t{0}); });
    ASSERT_TRUE(corvane::test::Eventually([&] { return AreaRequests("start") == 1; }, 10s));
    const auto bound = std::chrono::steady_clock::now();
    ASSERT_TRUE(claim->Bound());
    ASSERT_EQ(started.wait_for(3s), std::future_status::ready) << "the start was not given up at once";
    EXPECT_FALSE(started.get());
    EXPECT_EQ(AreaRequests("stop"), 1);

    const auto givenUp = claim->AwaitBoundEndAfterGivenUpStart();
    EXPECT_GE(std::chrono::steady_clock::now() - bound, std::chrono::seconds(AreaClaim::BoundSeconds) - 100ms);
    ASSERT_NE(givenUp, nullptr);
    EXPECT_TRUE(StreamStarter(givenUp, std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>()), claim)
                    .StopGroup(givenUp->GetSelectedGroup()));
    EXPECT_EQ(AreaRequests("stop"), 2);
}

TEST_F(AreaClaimTest, WhileBoundedAStartIsNotSentAndAStopAfterTheDeadlineNeither) {
    ASSERT_TRUE(claim->Bound());
    EXPECT_FALSE(Starter().Start(std::int32_t{0}));
    EXPECT_EQ(AreaRequests("start"), 0);

    ASSERT_EQ(sim.Control("POST", "/control/faults", kHoldAreaRequests), 200);
    auto starter = Starter();
    starter.Stop();  // held until the deadline
    EXPECT_EQ(AreaRequests("stop"), 1);
    starter.Stop();  // past the deadline: not sent
    EXPECT_EQ(AreaRequests("stop"), 1);
    // No start was given up (none was sent): nothing to wait for at the bound's end.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(claim->AwaitBoundEndAfterGivenUpStart(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 100ms);
}

// A stop that the bridge refuses while it answers is kept with the areas left claimed (the quit and
// the next contact send it again) until a stop of the area goes through.
TEST_F(AreaClaimTest, AStopTheBridgeRefusesIsKeptUntilAStopGoesThrough) {
    ASSERT_EQ(sim.Control("POST", "/control/faults",
                          R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","status":503,)"
                          R"("count":1})"),
              200);
    Starter().Stop();
    ASSERT_EQ(AreaRequests("stop"), 1);
    EXPECT_TRUE(claim->HasLeftClaimed());

    Starter().Stop();
    EXPECT_EQ(AreaRequests("stop"), 2);
    EXPECT_FALSE(claim->HasLeftClaimed());
}

// The seconds that the first log line holding `prefix` gives right after it; -1 without one.
long long SecondsAfter(const corvane::test::LogSinkCapture& log, const std::string& prefix) {
    for (const std::string& line : log.all()) {
        const auto found = line.find(prefix);
        if (found != std::string::npos) {
            return std::atoll(line.c_str() + found + prefix.size());
        }
    }
    return -1;
}

// A stop sent while nothing bounds it keeps the HTTP client's own time-outs; an abort then cuts it
// at the bound's deadline. The log says how long the stop waited, not the bound's 4 s.
TEST_F(AreaClaimTest, AStopCutByAnAbortIsLoggedWithTheTimeItWaited) {
    corvane::test::LogSinkCapture log;
    ASSERT_EQ(sim.Control("POST", "/control/faults", kHoldAreaRequests), 200);
    const auto sent = std::chrono::steady_clock::now();
    auto stopped = std::async(std::launch::async, [this] { Starter().Stop(); });
    ASSERT_TRUE(corvane::test::Eventually([&] { return AreaRequests("stop") == 1; }, 10s));
    // How long the stop has waited when the abort comes is the case.
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(stopped.wait_for(0s), std::future_status::timeout) << "the stop was not held";

    ASSERT_TRUE(claim->Bound());
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(AreaClaim::BoundSeconds + 3)), std::future_status::ready);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    const long long logged =
        SecondsAfter(log, "The entertainment area could not be released: the bridge did not answer within ");
    EXPECT_GT(logged, AreaClaim::BoundSeconds);
    EXPECT_LE(std::fabs(static_cast<double>(logged) - waited), 1.0) << "the stop waited " << waited << " s";
}

}  // namespace
}  // namespace qirstream

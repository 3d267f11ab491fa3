#include "qirstream/bridge/IBridgeStreamingChecker.h"
#include "qirstream/flow/ConnectionMonitor.h"
#include "qirstream/model/FeedbackMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qirstream {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Call {
    BridgePtr bridge;
    Clock::time_point at;
    std::thread::id thread;
};

// Records checks and disconnection reports; answers reports with queued results (true when none).
class FakeChecker : public IBridgeStreamingChecker {
public:
    void Check(std::shared_ptr<Bridge> bridge) override { Record(checks, bridge); }
    void SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback) override {
        std::lock_guard<std::mutex> lock(mutex);
        feedback = callback;
    }
    bool ReportConnectionLost(std::shared_ptr<Bridge> bridge) override {
        Record(reports, bridge);
        std::lock_guard<std::mutex> lock(mutex);
        if (reportAnswers.empty()) {
            return true;
        }
        const bool answer = reportAnswers.front();
        reportAnswers.pop_front();
        return answer;
    }

    void AnswerReports(std::initializer_list<bool> answers) {
        std::lock_guard<std::mutex> lock(mutex);
        reportAnswers.insert(reportAnswers.end(), answers);
    }
    bool WaitForChecks(std::size_t count) { return WaitFor(checks, count); }
    bool WaitForReports(std::size_t count) { return WaitFor(reports, count); }
    std::vector<Call> Checks() { return Copy(checks); }
    std::vector<Call> Reports() { return Copy(reports); }
    bool HasFeedback() {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<bool>(feedback);
    }

private:
    void Record(std::vector<Call>& calls, const BridgePtr& bridge) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back({bridge, Clock::now(), std::this_thread::get_id()});
        }
        changed.notify_all();
    }
    bool WaitFor(std::vector<Call>& calls, std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return calls.size() >= count; });
    }
    std::vector<Call> Copy(const std::vector<Call>& calls) {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> checks;
    std::vector<Call> reports;
    std::deque<bool> reportAnswers;
    std::function<void(const FeedbackMessage&)> feedback;
};

BridgePtr MakeBridge(bool vornV2) {
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    bridge->SetSwversion(vornV2 ? "1944193080" : "");
    return bridge;
}

class ConnectionMonitorTest : public ::testing::Test {
protected:
    void TearDown() override { monitor.Stop(); }

    std::shared_ptr<FakeChecker> checker = std::make_shared<FakeChecker>();
    ConnectionMonitor monitor{checker};
};

TEST_F(ConnectionMonitorTest, VornV2BridgeIsCheckedAtOnceAndOthersAfterOneInterval) {
    struct Case {
        bool vornV2;
        std::int32_t intervalMs;
        std::chrono::milliseconds earliest;
        std::chrono::milliseconds latest;
    };
    const Case cases[] = {
        {true, 10000, 0ms, 1000ms},
        {false, 150, 150ms, 2000ms},
    };
    for (const auto& c : cases) {
        auto localChecker = std::make_shared<FakeChecker>();
        ConnectionMonitor local(localChecker);
        const auto bridge = MakeBridge(c.vornV2);
        const auto started = Clock::now();
        local.Start(bridge, c.intervalMs);
        ASSERT_TRUE(localChecker->WaitForChecks(1));
        const auto first = localChecker->Checks().front();
        EXPECT_GE(first.at - started, c.earliest) << "v2 " << c.vornV2;
        EXPECT_LE(first.at - started, c.latest) << "v2 " << c.vornV2;
        EXPECT_EQ(first.bridge, bridge);
        EXPECT_NE(first.thread, std::this_thread::get_id());
        local.Stop();
    }
}

TEST_F(ConnectionMonitorTest, LaterChecksFollowTheInterval) {
    for (bool vornV2 : {true, false}) {
        auto localChecker = std::make_shared<FakeChecker>();
        ConnectionMonitor local(localChecker);
        local.Start(MakeBridge(vornV2), 100);
        ASSERT_TRUE(localChecker->WaitForChecks(3));
        local.Stop();
        const auto checks = localChecker->Checks();
        for (std::size_t i = 1; i < checks.size(); ++i) {
            EXPECT_GE(checks[i].at - checks[i - 1].at, 100ms) << "v2 " << vornV2;
        }
    }
}

TEST_F(ConnectionMonitorTest, StopDuringTheWaitReturnsQuicklyAndNoCheckFollows) {
    for (bool vornV2 : {true, false}) {
        auto localChecker = std::make_shared<FakeChecker>();
        ConnectionMonitor local(localChecker);
        local.Start(MakeBridge(vornV2), 15000);
        if (vornV2) {
            ASSERT_TRUE(localChecker->WaitForChecks(1));
        }
        const auto before = localChecker->Checks().size();
        const auto stopping = Clock::now();
        local.Stop();
        // Far below the 15 s interval, with room for a loaded machine under a sanitizer.
        EXPECT_LT(Clock::now() - stopping, 2s);
        EXPECT_EQ(localChecker->Checks().size(), before);
        local.Stop();  // a second stop does nothing
    }
}

TEST_F(ConnectionMonitorTest, RestartWithAnotherBridgeChecksTheNewOne) {
    // A bridge that is not Vorn v2 capable restarts the thread; a Vorn v2 capable one is adopted by
    // the running thread at its next cycle.
    for (bool vornV2 : {true, false}) {
        auto localChecker = std::make_shared<FakeChecker>();
        ConnectionMonitor local(localChecker);
        const auto first = MakeBridge(vornV2);
        const auto second = MakeBridge(vornV2);
        local.Start(first, 100);
        ASSERT_TRUE(localChecker->WaitForChecks(1));
        local.Start(second, 100);
        ASSERT_TRUE(localChecker->WaitForChecks(2));
        local.Stop();
        const auto checks = localChecker->Checks();
        EXPECT_EQ(checks[0].bridge, first);
        EXPECT_EQ(checks[1].bridge, second) << "v2 " << vornV2;
        for (const auto& call : checks) {
            EXPECT_TRUE(call.bridge == first || call.bridge == second);
        }
    }
}

TEST_F(ConnectionMonitorTest, DisconnectRequestsAreRetriedUntilTheCheckerAccepts) {
    struct Case {
        const char* name;
        std::initializer_list<bool> answers;
        int requests;
        std::size_t expectedReports;
    };
    const Case cases[] = {
        {"accepted at once", {true}, 1, 1},
        {"busy once", {false, true}, 1, 2},
        {"two requests while busy give one retry", {false, false, true}, 2, 3},
        {"busy twice", {false, false, true}, 1, 3},
    };
    for (const auto& c : cases) {
        auto localChecker = std::make_shared<FakeChecker>();
        ConnectionMonitor local(localChecker);
        localChecker->AnswerReports(c.answers);
        const auto bridge = MakeBridge(false);
        local.Start(bridge, 50);
        for (int i = 0; i < c.requests; ++i) {
            local.TriggerDisconnect();
        }
        // Let enough cycles pass for every retry, then one more.
        ASSERT_TRUE(localChecker->WaitForChecks(c.expectedReports + 1)) << c.name;
        local.Stop();
        const auto reports = localChecker->Reports();
        EXPECT_EQ(reports.size(), c.expectedReports) << c.name;
        EXPECT_EQ(reports.front().thread, std::this_thread::get_id()) << c.name;
        for (const auto& report : reports) {
            EXPECT_EQ(report.bridge, bridge);
        }
    }
}

TEST_F(ConnectionMonitorTest, RequestPendingWhileStoppedGoesToTheBridgeOfTheNextStart) {
    const auto first = MakeBridge(false);
    const auto second = MakeBridge(true);
    checker->AnswerReports({false, true});
    monitor.Start(first, 10000);
    monitor.Stop();
    monitor.TriggerDisconnect();
    ASSERT_EQ(checker->Reports().size(), 1u);
    monitor.Start(second, 10000);
    ASSERT_TRUE(checker->WaitForReports(2));
    ASSERT_TRUE(checker->WaitForChecks(1));
    EXPECT_EQ(checker->Reports()[1].bridge, second);
    // The retry comes before the cycle's check.
    EXPECT_LE(checker->Reports()[1].at, checker->Checks()[0].at);
}

TEST_F(ConnectionMonitorTest, DisconnectBeforeAnyStartDoesNothing) {
    monitor.TriggerDisconnect();
    EXPECT_TRUE(checker->Reports().empty());
}

TEST_F(ConnectionMonitorTest, FeedbackCallbackGoesToTheChecker) {
    monitor.SetFeedbackMessageCallback([](const FeedbackMessage&) {});
    EXPECT_TRUE(checker->HasFeedback());
}

}  // namespace
}  // namespace qirstream

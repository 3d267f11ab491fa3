#include "Source/Light/Monitors/LogindSessionSource.h"
#include "Source/Light/Monitors/PlatformSessionMonitor.h"
#include "common/logind/FakeLogind.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Qir {
namespace {

using corvane::test::FakeLogind;


class Calls {
public:
    void Add(const std::string& call) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
        }
        changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() >= count; });
    }
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
};

template <typename Condition>
bool Within(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SessionMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!logind.started()) {
            GTEST_SKIP() << "no private bus here: " << logind.error();
        }
    }
    QCoreApplication& application = TestQt::EnsureCoreApplication();
    FakeLogind logind;
};

TEST_F(SessionMonitorTest, SleepThenWakeCallSuspendThenResumeAndTheInhibitorIsHeldWhileAwake) {
    Calls calls;
    auto monitor = PlatformSessionMonitor::Create(std::make_shared<LogindSessionSource>(logind.address()));
    monitor->SetCallbacks(
        [&] {
            // The system may not sleep before this has returned.
            calls.Add(logind.InhibitorsReleased() == 0 ? "suspend-held" : "suspend-released");
        },
        [&] { calls.Add("resume"); });
    ASSERT_TRUE(Within([&] { return logind.InhibitorsTaken() == 1; }));

    logind.PrepareForSleep(true);
    ASSERT_TRUE(calls.WaitFor(1));
    EXPECT_TRUE(Within([&] { return logind.InhibitorsReleased() == 1; }));
    logind.PrepareForSleep(false);
    ASSERT_TRUE(calls.WaitFor(2));
    EXPECT_EQ(calls.Get(), (std::vector<std::string>{"suspend-held", "resume"}));
    EXPECT_EQ(logind.InhibitorsTaken(), 2);  // taken again after the wake

    monitor.reset();
    logind.PrepareForSleep(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls.Get().size(), 2u);
    EXPECT_TRUE(Within([&] { return logind.InhibitorsReleased() == 2; }));
}

TEST_F(SessionMonitorTest, AnEmptyCallbackOnlyLogs) {
    Calls calls;
    auto monitor = PlatformSessionMonitor::Create(std::make_shared<LogindSessionSource>(logind.address()));
    monitor->SetCallbacks([&] { calls.Add("suspend"); }, {});
    ASSERT_TRUE(Within([&] { return logind.InhibitorsTaken() == 1; }));
    logind.PrepareForSleep(false);
    logind.PrepareForSleep(true);
    ASSERT_TRUE(calls.WaitFor(1));
    EXPECT_EQ(calls.Get(), (std::vector<std::string>{"suspend"}));
}

TEST(LogindSessionSourceTest, WithoutALoginManagerTheSourceReportsThatItCannotWatch) {
    TestQt::EnsureCoreApplication();
    LogindSessionSource source("unix:path=/nonexistent/corvane-bus");
    EXPECT_FALSE(source.Start([](bool) {}));
}

}  // namespace
}  // namespace Qir

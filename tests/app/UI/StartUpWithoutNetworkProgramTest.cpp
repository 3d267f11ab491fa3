// The real program's start-up on a computer whose network is down: the main window must not wait
// for the update service's name to resolve. The reference is the same start with no route at all,
// where every lookup fails at once.
#include "common/netns/SilentNameServer.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSplashWidth = 350;

class StartUpWithoutNetworkProgramTest : public ProgramWithoutBusesTest {
protected:
    StartUpWithoutNetworkProgramTest() { options.soundServer = false; }

    void SetUp() override {
        ProgramWithoutBusesTest::SetUp();
        if (HasFatalFailure()) return;
        // The update service by name, so that the start-up check needs a lookup.
        SetEnv("CORVANE_UPDATE_BASE", "https://updates.corvane.test");
    }

    // The first start (the terms page); the time from the start to the program's first window
    // wider than the splash, in milliseconds (-1 when none came).
    long long TimeToMainWindow() {
        const Clock::time_point started = Clock::now();
        if (!StartProgram()) return -1;
        const bool shown = WaitUntil([&] { return GeometryOf(MainWindow()).width > kSplashWidth; }, 60s);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        return shown ? elapsed : -1;
    }

    void EditConfiguration(rapidjson::Document& config) override { config["App"]["Agreement"].SetBool(false); }
};

TEST_F(StartUpWithoutNetworkProgramTest, TheWindowDoesNotWaitForAResolverThatNeverAnswers) {
    const std::string address = SilentNameServer::SystemNameServer();
    ASSERT_FALSE(address.empty()) << "no IPv4 name server in /etc/resolv.conf to stand in for";

    // No route: the resolver's address does not exist here, a lookup fails at once.
    const long long noRoute = TimeToMainWindow();
    ASSERT_GT(noRoute, 0) << ProgramOutput();
    program.Stop();

    // The resolver's address exists but nothing ever answers there.
    ASSERT_EQ(ChildProcess::run({"ip", "addr", "add", address + "/32", "dev", "lo"}).exit_code, 0);
    SilentNameServer resolver(address);
    ASSERT_TRUE(resolver.Listening());
    const Clock::time_point silentStart = Clock::now();
    const long long silent = TimeToMainWindow();
    ASSERT_GT(silent, 0) << ProgramOutput();
    const auto questions = resolver.Questions();
    for (const auto& question : questions) {
        std::printf("asked at +%lld ms: %s\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(question.when - silentStart).count()),
                    question.name.c_str());
    }
    ASSERT_FALSE(questions.empty()) << "the program asked the resolver nothing";
    program.Stop();

    // The reference once more, so that a busy machine in one run does not decide the comparison.
    ASSERT_EQ(ChildProcess::run({"ip", "addr", "del", address + "/32", "dev", "lo"}).exit_code, 0);
    const long long noRouteAgain = TimeToMainWindow();
    ASSERT_GT(noRouteAgain, 0) << ProgramOutput();

    std::printf("main window after %lld ms and %lld ms with no route, %lld ms with a resolver that never answers "
                "(%zu questions asked)\n",
                noRoute, noRouteAgain, silent, questions.size());
    EXPECT_LE(silent, std::max(noRoute, noRouteAgain) + 1000);
}

}  // namespace
}  // namespace corvane::test

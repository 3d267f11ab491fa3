// The real program's start-up and its first update check: the start-up goes on from the check's
// result, so that an update the service requires gets the update window, while the check as a whole
// (the beta query and the update lookup together) ends within about the splash's minimum time, so
// that neither a network that cannot reach the service nor a service that keeps silent holds the
// window longer. The update service is the loopback online peer; the reference is the same start
// with no route, where every lookup fails at once. An installation the user cannot write (the
// program's folder mounted read-only) is never offered an install and keeps running.
#include "common/app/OnlinePeerFixture.h"
#include "common/netns/SilentNameServer.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;
using StartClock = std::chrono::steady_clock;

// The splash and the update window are this wide; the main window is wider. The splash is square,
// the update window taller than wide.
constexpr int kSmallWindowWidth = 350;
constexpr long long kSplashMs = 3000;

enum class Service { peer, noRoute, silentResolver };
enum class Shown { nothing, mainWindow, updateWindow };

const char* NameOf(Shown shown) {
    switch (shown) {
    case Shown::mainWindow:
        return "main window";
    case Shown::updateWindow:
        return "update window";
    default:
        return "nothing";
    }
}

struct StartUpCase {
    const char* name;
    Service service;
    bool mandatory;
    bool notifications;
    std::chrono::milliseconds answerAfter;
    bool readOnlyInstallation;
    Shown expected;
    // Beta access on: the check asks the beta-access service first (the peer answers yes).
    bool betaAccess = false;
    // How the peer's services answer.
    corvane::peer::OnlinePeer::Pace pace = corvane::peer::OnlinePeer::Pace::Prompt;
};

class StartUpUpdateCheckProgramTest : public ProgramWithoutBusesTest {
protected:
    StartUpUpdateCheckProgramTest() { options.soundServer = false; }

    void SetUp() override {
        ProgramWithoutBusesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pki = OnlinePkiDir();
        ASSERT_FALSE(pki.empty()) << "the test PKI could not be made";
        peer = MakeOnlinePeer(pki, "", "");
    }

    void EditConfiguration(rapidjson::Document& config) override {
        // The first start (the terms page), with or without notifications.
        config["App"]["Agreement"].SetBool(false);
        config["App"]["NotificationEnabled"].SetBool(current.notifications);
        config["App"]["ShowSplash"].SetUint(static_cast<unsigned>(kSplashMs));
        config["App"]["BetaUser"].SetBool(current.betaAccess);
    }

    // An update the service offers: 9.9.9, mandatory or not.
    static std::string Offer(bool mandatory) {
        return std::string(
                   R"({"updates":[{"version":99,"versionName":"9.9.9","binaryUrl":"https://localhost/p.zip",)") +
               R"("md5":"0123456789abcdef0123456789abcdef","fileSize":1000,"releaseNotes":")" +
               (mandatory ? R"(\\m\\)" : "") + R"("}]})";
    }

    // The window the program shows now beside the splash.
    Shown WindowShown() const {
        std::string list;
        display.run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid())}, &list);
        std::istringstream windows(list);
        std::string window;
        Shown shown = Shown::nothing;
        while (windows >> window) {
            const WindowGeometry geometry = GeometryOf(window);
            if (geometry.width > kSmallWindowWidth)
                return Shown::mainWindow;
            if (geometry.width == kSmallWindowWidth && geometry.height > geometry.width)
                shown = Shown::updateWindow;
        }
        return shown;
    }

    // Starts the program for the case; the first window after the splash and when it came (ms
    // after the start, -1 when none came).
    std::pair<Shown, long long> StartCase(const StartUpCase& c) {
        current = c;
        if (c.service == Service::peer) {
            peer->SetUpdateAnswer(200, Offer(c.mandatory));
            peer->SetUpdateDelay(c.answerAfter);
            peer->SetServicePace(c.pace);
            peer->SetBetaAnswer(200, R"({"beta":true})");
            // By name: the peer's certificate is for localhost.
            SetEnv("CORVANE_UPDATE_BASE", "https://localhost:" + std::to_string(peer->HttpsPort()));
            SetEnv("CORVANE_UPDATE_ROOTS", pki + "/root-p256.pem");
        } else {
            // The update service by name, so that the check needs a lookup.
            SetEnv("CORVANE_UPDATE_BASE", "https://updates.corvane.test");
            SetEnv("CORVANE_UPDATE_ROOTS", "");
        }
        Command command;
        if (c.readOnlyInstallation)
            command.launcher = WithTheProgramFolderReadOnly();
        const StartClock::time_point started = StartClock::now();
        if (!StartProgram(command))
            return {Shown::nothing, -1};
        // The first window seen counts (a window being mapped can be missing from one look to the next).
        Shown shown = Shown::nothing;
        WaitUntil(
            [&] {
                if (shown == Shown::nothing)
                    shown = WindowShown();
                return shown != Shown::nothing;
            },
            60s);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(StartClock::now() - started);
        return {shown, shown == Shown::nothing ? -1 : elapsed.count()};
    }

    // Starts the case (behind a name server that never answers when it asks for one) and checks
    // the first window after the splash; when it came (ms after the start, -1 when none came).
    long long RunCase(const StartUpCase& c, std::unique_ptr<SilentNameServer>& resolver) {
        if (c.service == Service::silentResolver) {
            resolver = StartSilentResolver();
            if (!resolver) {
                ADD_FAILURE() << "no silent name server";
                return -1;
            }
        }
        const auto [shown, after] = StartCase(c);
        std::printf("%-55s %-14s %-14s %lld ms\n", c.name, NameOf(c.expected), NameOf(shown), after);
        EXPECT_EQ(shown, c.expected) << ProgramOutput();
        return after;
    }

    // A name server that never answers, where the system's resolver asks: the address exists (on
    // lo) but nothing ever answers there.
    std::unique_ptr<SilentNameServer> StartSilentResolver() {
        nameServer = SilentNameServer::SystemNameServer();
        EXPECT_FALSE(nameServer.empty()) << "no IPv4 name server in /etc/resolv.conf to stand in for";
        if (nameServer.empty() ||
            ChildProcess::run({"ip", "addr", "add", nameServer + "/32", "dev", "lo"}).exit_code != 0)
            return nullptr;
        auto resolver = std::make_unique<SilentNameServer>(nameServer);
        EXPECT_TRUE(resolver->Listening());
        return resolver;
    }
    void StopSilentResolver(std::unique_ptr<SilentNameServer>& resolver) {
        if (!resolver)
            return;
        EXPECT_FALSE(resolver->Questions().empty()) << "the program asked the resolver nothing";
        resolver.reset();
        EXPECT_EQ(ChildProcess::run({"ip", "addr", "del", nameServer + "/32", "dev", "lo"}).exit_code, 0);
    }

    // The time of the log's last line holding the text (the log keeps the earlier starts' lines), in
    // seconds after the program's start; -1 when there is none.
    double LogTime(const std::string& text) const {
        std::istringstream log(ProgramLog());
        std::string line;
        double time = -1;
        while (std::getline(log, line)) {
            if (line.find(text) != std::string::npos)
                time = std::strtod(line.c_str(), nullptr);
        }
        return time;
    }

    std::string pki;
    std::string nameServer;
    std::unique_ptr<corvane::peer::OnlinePeer> peer;
    StartUpCase current{};
};

TEST_F(StartUpUpdateCheckProgramTest, TheStartUpGoesOnFromTheFirstCheck) {
    const StartUpCase cases[] = {
        {"mandatory, answered at 1.5 s", Service::peer, true, true, 1500ms, false, Shown::updateWindow},
        {"mandatory, notifications off, answered at 1.5 s", Service::peer, true, false, 1500ms, false,
         Shown::updateWindow},
        // Later than the splash's time: the check is over before the answer comes.
        {"mandatory, notifications off, answered at 5 s", Service::peer, true, false, 5000ms, false, Shown::mainWindow},
        {"optional, notifications off, answered at 1.5 s", Service::peer, false, false, 1500ms, false,
         Shown::mainWindow},
        {"mandatory, read-only installation, answered at 1.5 s", Service::peer, true, false, 1500ms, true,
         Shown::mainWindow},
        {"no route to the name server", Service::noRoute, false, true, 0ms, false, Shown::mainWindow},
        {"a name server that never answers", Service::silentResolver, false, true, 0ms, false, Shown::mainWindow},
        {"no route to the name server, again", Service::noRoute, false, true, 0ms, false, Shown::mainWindow},
    };
    std::printf("%-55s %-14s %-14s %s\n", "case", "expected", "shown", "after");
    long long noRoute = 0;
    long long silent = 0;
    size_t offersFound = 0;
    for (const StartUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SilentNameServer> resolver;
        const long long after = RunCase(c, resolver);
        if (!program.Running()) {
            ADD_FAILURE() << "the program ended with " << program.WaitForExit(1s).value_or(-1);
        }
        if (c.readOnlyInstallation) {
            // Nothing offered and nothing ending the program while the check's result is handled.
            TestQt::RunEventsUntil([&] { return WindowShown() == Shown::updateWindow || !program.Running(); }, 3s);
            EXPECT_TRUE(program.Running()) << ProgramOutput();
            EXPECT_EQ(WindowShown(), Shown::mainWindow);
        }
        if (c.service == Service::noRoute)
            noRoute = std::max(noRoute, after);
        if (c.service == Service::silentResolver)
            silent = after;
        StopSilentResolver(resolver);
        if (c.service == Service::peer && c.answerAfter < std::chrono::milliseconds(kSplashMs)) {
            // Every start answered in time found the offer (the log keeps the earlier starts' lines).
            EXPECT_TRUE(WaitForLog("An update is available: 9.9.9", 10s, ++offersFound)) << ProgramOutput();
        }
        program.Stop();
    }
    // A resolver that never answers ends the check within about the splash's minimum time: the main
    // window comes at most that much after the start with no route (one second for a loaded machine).
    std::printf("main window: %lld ms with no route, %lld ms with a resolver that never answers\n", noRoute, silent);
    EXPECT_GT(noRoute, 0);
    EXPECT_GT(silent, 0);
    EXPECT_LE(silent, noRoute + kSplashMs + 1000);
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// With beta access on, the first check asks the beta-access service before the update service. The
// peer serves both: the beta query reaches it and its yes makes the check ask for the beta list.
// With a name server that never answers, both lookups together take about the splash's minimum time,
// so that they hold the window no longer than that.
TEST_F(StartUpUpdateCheckProgramTest, WithBetaAccessBothLookupsTogetherWaitAboutOneSplashTime) {
    const StartUpCase cases[] = {
        {"beta access, mandatory, answered at 1.5 s", Service::peer, true, false, 1500ms, false, Shown::updateWindow,
         true},
        {"beta access, a name server that never answers", Service::silentResolver, false, true, 0ms, false,
         Shown::mainWindow, true},
    };
    for (const StartUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SilentNameServer> resolver;
        const long long after = RunCase(c, resolver);
        if (c.service == Service::peer) {
            const auto beta = peer->Requests("/default/lomrBetaWhitelist");
            EXPECT_EQ(beta.size(), 1u) << "the beta query did not reach the beta-access service\n" << ProgramOutput();
            for (const auto& query : beta)
                EXPECT_NE(query.target.find("supportCode="), std::string::npos);
            const auto checks = peer->Requests("/v1/checkUpdate");
            EXPECT_EQ(checks.size(), 1u);
            for (const auto& check : checks)
                EXPECT_NE(check.target.find("deviceTypeId=CorvaneLinux-beta&"), std::string::npos) << check.target;
        }
        if (resolver) {
            // The log's clock: from the check's start to its result, which the start-up goes on from.
            const double asked = LogTime("Checking for update on");
            const double failed = LogTime("Error calling getting updates");
            ASSERT_GE(asked, 0) << ProgramOutput();
            ASSERT_GE(failed, 0) << ProgramOutput();
            const long long checkMs = std::llround((failed - asked) * 1000);
            std::printf("the check failed %lld ms after it started; the main window came %lld ms after the start\n",
                        checkMs, after);
            // One lookup after the other, each with the whole splash time, would take a splash time more.
            EXPECT_LE(checkMs, kSplashMs + 1000);
        }
        StopSilentResolver(resolver);
        program.Stop();
    }
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

using Pace = corvane::peer::OnlinePeer::Pace;

// A service that takes the connection and then keeps silent, sends its headers only or trickles its
// answer at 2 B/s (a captive portal, a broken proxy) holds the start-up about one splash time: the
// first check's whole transfer, the beta query's and the update lookup's together, fails within about
// the splash's minimum time (on the program's log clock), and the main window follows. The reference
// is a start with no route, in the same run, whose main initialisation runs while the splash shows;
// after a silent service it runs only once the check has failed, which a slow build makes longer.
class SilentServiceStartUpTest : public StartUpUpdateCheckProgramTest {
protected:
    void RunSilentServices(bool betaAccess) {
        const StartUpCase reference = {
            "no route to the name server", Service::noRoute, false, true, 0ms, false, Shown::mainWindow, betaAccess};
        const StartUpCase cases[] = {
            {"a service that never answers", Service::peer, true, false, 0ms, false, Shown::mainWindow, betaAccess,
             Pace::Never},
            {"a service that sends its headers only", Service::peer, true, false, 0ms, false, Shown::mainWindow,
             betaAccess, Pace::HeadersOnly},
            {"a service that trickles its answer at 2 B/s", Service::peer, true, false, 0ms, false, Shown::mainWindow,
             betaAccess, Pace::Trickle},
        };
        std::printf("beta access %s\n", betaAccess ? "on" : "off");
        std::unique_ptr<SilentNameServer> noResolver;
        const long long unreachable = RunCase(reference, noResolver);
        program.Stop();
        EXPECT_GT(unreachable, 0);
        // The first query of the check is the one the service holds.
        const std::string held = betaAccess ? "/default/lomrBetaWhitelist" : "/v1/checkUpdate";
        for (const StartUpCase& c : cases) {
            SCOPED_TRACE(c.name);
            const size_t asked = peer->Requests(held).size();
            const long long after = RunCase(c, noResolver);
            EXPECT_GT(after, 0);
            EXPECT_LE(after, unreachable + kSplashMs)
                << "the unreachable service's window came after " << unreachable << " ms\n"
                << ProgramOutput();
            EXPECT_TRUE(peer->WaitForRequests(held, asked + 1, 10s)) << "the check did not reach the service";
            // The log's clock: from the check's start to the failure the start-up goes on from.
            const double checking = LogTime("Checking for update on");
            const double failed = LogTime("The update check failed");
            ASSERT_GE(checking, 0) << ProgramOutput();
            ASSERT_GE(failed, checking) << ProgramOutput();
            const long long checkMs = std::llround((failed - checking) * 1000);
            std::printf("  the check failed %lld ms after it started\n", checkMs);
            EXPECT_LE(checkMs, kSplashMs + 1000);
            program.Stop();
        }
    }
};

TEST_F(SilentServiceStartUpTest, WithoutBetaAccessASilentServiceHoldsTheWindowAboutOneSplashTime) {
    RunSilentServices(false);
}

TEST_F(SilentServiceStartUpTest, WithBetaAccessASilentServiceHoldsTheWindowAboutOneSplashTime) {
    RunSilentServices(true);
}

}  // namespace
}  // namespace corvane::test

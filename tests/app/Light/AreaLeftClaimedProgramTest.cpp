// Whatever road leads back to the bridge, the running program judges the areas from what the bridge
// says then: an area the bridge reports active for the program while no session of it streams
// there gets its stop, an area of another application is never sent anything.
// - a run that ended with the area claimed (a quit in an outage, SIGKILL, a quit during a start the
//   bridge carries out later): the next start, without a sync asked for, releases the area once it
//   is connected. A start the bridge carries out within the quit's bound is undone by the stop the
//   quit sends again when the bound ends;
// - a wake while the bridge holds every request for 25 s: once it answers, the area is streamed to
//   or free, never claimed with nothing streamed;
// - another application takes the area while the program has lost the bridge: after the return and
//   after the quit it is still that application's.

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// How the run before the next start ended.
enum class Ending { QuitInAnOutage, Killed, QuitDuringAHeldStart };

struct EndedRun {
    std::string name;
    Ending ending;
    int startHeldSeconds = 0;  // the bridge carries out the start this long after it came
    int quitAfterSeconds = 0;  // the quit this long after the start reached the bridge
    // The bridge carries out the start within the quit's 4 s bound: the stop the quit sends again
    // when the bound ends undoes it.
    bool undoneByTheQuit = false;
};

void PrintTo(const EndedRun& run, std::ostream* out) {
    *out << run.name;
}

class AreaLeftClaimedProgramTest : public AreaClaimRig<ProgramWithoutBusesTest>,
                                   public ::testing::WithParamInterface<EndedRun> {
protected:
    // The next start connects with the key the program stored, as after a first run in simulator
    // mode that saved its configuration (a connect by address would pair anew: another application
    // to the bridge).
    void EditConfiguration(rapidjson::Document& config) override {
        if (nextStart)
            config["Core"]["WasUsingSimulator"].SetBool(true);
    }

    // Ends the run as the case says, with the area claimed for the program at the bridge or, when
    // the quit undoes the held start, the start carried out before the quit's last stop.
    void EndTheRun(RemoteClient& client, size_t& next) {
        const EndedRun& run = GetParam();
        if (run.ending == Ending::QuitDuringAHeldStart) {
            ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
            ASSERT_TRUE(AddFault(AreaFault(R"("delay_ms":)" + std::to_string(run.startHeldSeconds * 1000) +
                                           R"(,"count":1)")));
            client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
            ASSERT_TRUE(WaitUntil([&] { return AreaRequests("start") > 0; }, 30s * kSanitizerWaitFactor))
                << ProgramOutput();
            const auto reached = std::chrono::steady_clock::now();
            // The moment of the quit within the hold is the case, not a wait for the program.
            TestQt::RunEventsUntil(
                [&] { return std::chrono::steady_clock::now() - reached >= std::chrono::seconds(run.quitAfterSeconds); },
                std::chrono::seconds(run.quitAfterSeconds + 1));
            QuitWithinTenSeconds();
            return;
        }
        StreamVideo(client, next, area);
        if (HasFatalFailure())
            return;
        const std::string programUser = AreaOwner(area);
        if (run.ending == Ending::Killed) {
            program.Kill();
        } else {
            ASSERT_TRUE(AddFault(R"({"path":"/*","status":503})"));
            const auto outage = std::chrono::steady_clock::now();
            // 15 s into the outage: its length is the case.
            TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - outage >= 15s; }, 16s);
            QuitWithinTenSeconds();
            if (HasFatalFailure())
                return;
        }
        ASSERT_EQ(AreaOwner(area), programUser) << "the run left nothing claimed";
    }

    std::string area;
    bool nextStart = false;
};

TEST_P(AreaLeftClaimedProgramTest, TheNextStartReleasesTheArea) {
    const EndedRun& run = GetParam();
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    {
        RemoteClient client;
        size_t next = 0;
        EndTheRun(client, next);
        if (HasFatalFailure())
            return;
    }
    if (run.ending == Ending::QuitDuringAHeldStart) {
        const int64_t startCame = AreaRequestTimes("start").front();
        const int64_t carriedOut = startCame + run.startHeldSeconds * 1000;
        if (run.undoneByTheQuit) {
            int64_t lastStop = 0;
            for (const int64_t stop : AreaRequestTimes("stop"))
                lastStop = std::max(lastStop, stop);
            std::printf("the held start was carried out %lld ms after it came; the quit's last stop came %lld ms "
                        "after it\n",
                        static_cast<long long>(run.startHeldSeconds * 1000),
                        static_cast<long long>(lastStop - startCame));
            EXPECT_GT(lastStop, carriedOut) << "no stop came after the held start was carried out";
            EXPECT_TRUE(StreamingArea().empty()) << simulator->control("GET", "/control/state").body << "\n"
                                                 << ProgramOutput();
            return;
        }
        // The bridge carries out the start after the program has gone.
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !StreamingArea().empty(); },
                                           std::chrono::seconds(run.startHeldSeconds + 10)))
            << "the held start was not carried out\n"
            << simulator->control("GET", "/control/requests").body;
        area = StreamingArea();
    }
    ASSERT_TRUE(ClearFaults());

    // The next start, without a sync asked for (none at start-up either).
    nextStart = true;
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    const auto connected = std::chrono::steady_clock::now();
    const bool released = TestQt::RunEventsUntil([&] { return AreaOwner(area).empty(); }, 10s * kSanitizerWaitFactor);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - connected);
    std::printf("%s %lld ms after the program said it was connected\n",
                released ? "the area was free" : "the area was still claimed", static_cast<long long>(took.count()));
    EXPECT_TRUE(released) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
    EXPECT_FALSE(NewestStatusSays(client, "syncing"));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, AreaLeftClaimedProgramTest,
    ::testing::Values(EndedRun{"QuitFifteenSecondsIntoAnOutage", Ending::QuitInAnOutage},
                      EndedRun{"Killed", Ending::Killed},
                      EndedRun{"QuitTwoSecondsIntoAStartHeldFiveSeconds", Ending::QuitDuringAHeldStart, 5, 2, true},
                      EndedRun{"QuitDuringAStartHeldNineSeconds", Ending::QuitDuringAHeldStart, 9, 0},
                      EndedRun{"QuitDuringAStartHeldFourteenSeconds", Ending::QuitDuringAHeldStart, 14, 0}),
    [](const ::testing::TestParamInfo<EndedRun>& info) { return info.param.name; });

// ---- a wake while the bridge holds every request ----

class WakeWithTheBridgeHeldProgramTest : public AreaClaimRig<ProgramRigTest> {};

TEST_F(WakeWithTheBridgeHeldProgramTest, OnceTheBridgeAnswersTheAreaIsStreamedToOrFree) {
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    std::string area;
    StreamVideo(client, next, area);
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(SleepUntilLetGo());
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return StreamingArea().empty(); }, 10s)) << "the sleep left it claimed";

    // Held without an answer from the wake on; the count tells how many requests the bridge held.
    constexpr int kHoldCount = 1000000;
    ASSERT_TRUE(AddFault(R"({"path":"/*","action":"hang","count":)" + std::to_string(kHoldCount) + "}"));
    simulator->control("DELETE", "/control/requests");
    logind->PrepareForSleep(false);
    const auto woke = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForLog("Resuming: resume streaming...\n", 15s)) << ProgramOutput();
    // 25 s after the wake: the hold's length is the case.
    TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - woke >= 25s; }, 26s);
    rapidjson::Document faults;
    faults.Parse(simulator->control("GET", "/control/faults").body.c_str());
    ASSERT_TRUE(faults.IsArray() && faults.Size() == 1u);
    ASSERT_LT(faults[0]["count"].GetInt(), kHoldCount) << "the bridge held nothing";
    ASSERT_TRUE(ClearFaults());
    simulator->control("DELETE", "/control/frames");
    const auto back = std::chrono::steady_clock::now();

    // Streamed to: frames come while the area is active. Free: after the bridge's return settles,
    // nothing claims it.
    const auto streamedTo = [&] { return !StreamingArea().empty() && FramesArrive(0ms); };
    const bool streaming = TestQt::RunEventsUntil(streamedTo, 10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
    const std::string owner = AreaOwner(area);
    std::printf("%lld ms after the bridge answered again: %s\n", static_cast<long long>(took.count()),
                streaming ? "frames reach the area" : owner.empty() ? "the area is free" : "the area is claimed, no frames");
    EXPECT_TRUE(streaming || owner.empty()) << simulator->control("GET", "/control/state").body << "\n"
                                            << ProgramOutput();
    if (!streaming) {
        EXPECT_FALSE(NewestStatusSays(client, "syncing")) << ProgramOutput();
    }
}

// ---- another application takes the area while the program has lost the bridge ----

enum class Loss { NetworkLink, BridgeAnswers503 };

struct LostBridge {
    std::string name;
    Loss loss;
};

void PrintTo(const LostBridge& lost, std::ostream* out) {
    *out << lost.name;
}

class AnotherApplicationProgramTest : public AreaClaimRig<ProgramWithoutBusesTest>,
                                      public ::testing::WithParamInterface<LostBridge> {};

TEST_P(AnotherApplicationProgramTest, KeepsTheAreaAfterTheReturnAndAfterTheQuit) {
    const Loss loss = GetParam().loss;
    if (loss == Loss::NetworkLink) {
        ASSERT_TRUE(AddWiredLink()) << "no dummy link in the test's network namespace";
    }
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    std::string area;
    StreamVideo(client, next, area);
    if (HasFatalFailure())
        return;
    const std::string other = OtherApplication(AreaOwner(area));
    ASSERT_FALSE(other.empty()) << "the bridge knows no other application";

    // The bridge lost: every request reset (and the link down) or answered 503.
    ASSERT_TRUE(AddFault(loss == Loss::NetworkLink ? R"({"path":"/*","action":"reset"})"
                                                   : R"({"path":"/*","status":503})"));
    if (loss == Loss::NetworkLink) {
        ASSERT_TRUE(networkNamespace.setLinkUp(kLink, false));
        ASSERT_TRUE(WaitForLog("[QirAPI.OnNetworkDisconnected]", 15s)) << ProgramOutput();
    }
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state != "syncing"; }, 60s))
        << ProgramOutput();
    ASSERT_FALSE(AreaOwner(area).empty()) << "the program's stop reached the bridge";

    // Another application takes the area meanwhile; the bridge announces it in its event stream.
    ASSERT_EQ(simulator->control("POST", "/control/entertainment/" + AreaControlId(area), R"({"owner":")" + other + R"("})")
                  .status,
              200);
    ASSERT_EQ(AreaOwner(area), other);
    const int stopsBefore = AreaRequests("stop");

    ASSERT_TRUE(ClearFaults());
    if (loss == Loss::NetworkLink) {
        ASSERT_TRUE(networkNamespace.setLinkUp(kLink, true));
        // Connected again after the reconnection's read of the bridge, within the window in which a
        // lost session resumes: it does not resume on the other application's area. Nothing may
        // happen for a while (a resumed start takes the area in well under a second).
        const auto back = [](const ProgramStatus& s) { return s.state == "bridge_connected" || s.state == "syncing"; };
        ASSERT_TRUE(WaitForStatus(client, next, back, 60s)) << ProgramOutput();
        const auto taken = [&] { return AreaRequests("stop") > stopsBefore || NewestStatusSays(client, "syncing"); };
        EXPECT_FALSE(TestQt::RunEventsUntil(taken, 5s)) << ProgramOutput();
        EXPECT_EQ(AreaOwner(area), other) << ProgramOutput();
    }
    // A quit right after the bridge answers again (after the reconnection, with the lost link).
    QuitWithinTenSeconds();
    EXPECT_EQ(AreaOwner(area), other) << simulator->control("GET", "/control/requests").body << "\n"
                                      << ProgramOutput();
    EXPECT_EQ(AreaRequests("stop"), stopsBefore) << "the program sent the area a stop";
}

INSTANTIATE_TEST_SUITE_P(Losses, AnotherApplicationProgramTest,
                         ::testing::Values(LostBridge{"NetworkLinkDown", Loss::NetworkLink},
                                           LostBridge{"BridgeAnswering503", Loss::BridgeAnswers503}),
                         [](const ::testing::TestParamInfo<LostBridge>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

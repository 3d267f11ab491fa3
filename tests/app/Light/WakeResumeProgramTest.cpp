// A session running when the machine sleeps resumes after the wake from what the bridge says then,
// whatever the wake meets: build/bin/Corvane in simulator mode, as a first run (its connects go to
// 127.0.0.1 as a new address) and as a second run (it connects to the bridge it stored), watched at
// the simulator and at the remote control.
// - The remote control never says "syncing" for long while no frame reaches the simulator.
// - The wake does not pair the program with the bridge again.
// - Once the bridge answers again the area is streamed to or free, never claimed with nothing
//   streamed, also when the sleep's stop was lost; a healthy bridge, and one whose full reads failed for a while after
//   the wake, see the session resumed.

#include "ResumedSessionRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// What the wake meets, from before it until `length` after it.
enum class WakeDisturbance {
    None,
    Held,            // every request accepted and never answered
    DroppedPackets,  // every packet on loopback lost
    FullReadsFail,   // the first requests answered, every resource read and the event stream reset
};
enum class WakeRun { First, Second };

struct WakeRow {
    std::string name;
    WakeDisturbance disturbance;
    std::chrono::milliseconds length;
    WakeRun run;
    std::string mode = "video";
    bool resumes = false;             // the session is streamed to again at the end
    bool fromBeforeTheSleep = false;  // the sleep's stop meets the disturbance too
    // When not zero: the session is streamed to again within this time of the bridge's return.
    std::chrono::milliseconds resumedWithin{0};
};

void PrintTo(const WakeRow& row, std::ostream* out) {
    *out << row.name;
}

// A start takes a moment from "syncing" to its first frame.
constexpr auto kStartToFirstFrame = 8s;

class WakeResumeProgramTest : public ResumedSessionRig<ProgramRigTest>, public ::testing::WithParamInterface<WakeRow> {
protected:
    void TearDown() override {
        if (dropping)
            DropPackets(false);
        ResumedSessionRig<ProgramRigTest>::TearDown();
    }

    // A second run connects with the key the first stored.
    void EditConfiguration(rapidjson::Document& config) override {
        if (secondStart)
            config["Core"]["WasUsingSimulator"].SetBool(true);
    }

    // Every packet on the namespace's loopback lost (a token bucket too small for any of them), or
    // none. The test's own requests to the simulator are lost too meanwhile.
    void DropPackets(bool drop) {
        const char* command =
            drop ? "tc qdisc add dev lo root tbf rate 8bit burst 10 limit 10" : "tc qdisc del dev lo root";
        ASSERT_EQ(std::system(command), 0) << command;
        dropping = drop;
    }

    void StartRun() {
        if (GetParam().run == WakeRun::Second) {
            ASSERT_TRUE(PairInARunOfItsOwn()) << ProgramOutput();
            secondStart = true;
        }
        ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    }

    void StartSession(RemoteClient& client) {
        size_t next = 0;
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
        simulator->control("DELETE", "/control/frames");
        client.Send(R"({"command":"start_sync","data":{"mode":")" + GetParam().mode + R"("}})");
        ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
            << ProgramOutput();
        ASSERT_TRUE(FramesArrive()) << ProgramOutput();
        area = StreamingArea();
        ASSERT_FALSE(area.empty());
    }

    void Disturb(bool on) {
        switch (GetParam().disturbance) {
        case WakeDisturbance::None:
            return;
        case WakeDisturbance::Held:
            ASSERT_TRUE(on ? AddFault(R"({"path":"/*","action":"hang"})") : ClearFaults());
            return;
        case WakeDisturbance::DroppedPackets:
            DropPackets(on);
            return;
        case WakeDisturbance::FullReadsFail:
            if (on) {
                ASSERT_TRUE(AddFault(R"({"method":"GET","path":"/vorn/v2/resource*","action":"reset"})"));
                ASSERT_TRUE(AddFault(R"({"path":"/eventstream/vorn/v2","action":"reset"})"));
            } else {
                ASSERT_TRUE(ClearFaults());
            }
            return;
        }
    }

    std::string area;
    bool secondStart = false;
    bool dropping = false;
};

TEST_P(WakeResumeProgramTest, NeverSyncingWithoutFramesAndTheAreaStreamedToOrFree) {
    const WakeRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartRun());
    auto client = std::make_unique<RemoteClient>();
    ASSERT_NO_FATAL_FAILURE(StartSession(*client));
    const int applications = Applications();
    if (row.fromBeforeTheSleep) {
        ASSERT_NO_FATAL_FAILURE(Disturb(true));
        ASSERT_NO_FATAL_FAILURE(Sleep(false));
    } else {
        ASSERT_NO_FATAL_FAILURE(Sleep());
        ASSERT_NO_FATAL_FAILURE(Disturb(true));
    }
    Wake();
    const auto woke = std::chrono::steady_clock::now();
    SyncingWatch during;
    if (row.disturbance == WakeDisturbance::DroppedPackets) {
        // Neither the simulator nor the remote control can be asked meanwhile.
        Let(woke, row.length);
    } else {
        during = WatchSyncing(*client, row.length, [](const SyncingWatch&) { return false; });
    }
    ASSERT_NO_FATAL_FAILURE(Disturb(false));
    const auto back = std::chrono::steady_clock::now();
    if (row.disturbance == WakeDisturbance::DroppedPackets) {
        // The old connection's packets were lost: a new one hears the program's state now.
        client = std::make_unique<RemoteClient>();
        ASSERT_TRUE(Connect(*client)) << ProgramOutput();
    }

    // Streamed to for a few seconds in a row, or the watch's end.
    int looksStreamedTo = 0;
    std::optional<std::chrono::milliseconds> resumedAfter;
    const auto streamedTo = [&](const SyncingWatch& watch) {
        looksStreamedTo = watch.syncingWithFrames ? looksStreamedTo + 1 : 0;
        if (watch.syncingWithFrames && !resumedAfter)
            resumedAfter =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
        return looksStreamedTo >= 10;
    };
    const SyncingWatch after = WatchSyncing(*client, 45s * kSanitizerWaitFactor, streamedTo);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
    if (resumedAfter)
        std::printf("frames reached the area %lld ms after the bridge answered\n",
                    static_cast<long long>(resumedAfter->count()));
    const std::string owner = AreaOwner(area);
    std::printf(
        "\"syncing\" without frames at most %lld ms after the wake and %lld ms after the bridge answered; "
        "%lld ms after that: %s\n",
        static_cast<long long>(during.longestWithoutFrames.count()),
        static_cast<long long>(after.longestWithoutFrames.count()), static_cast<long long>(took.count()),
        after.syncingWithFrames ? "frames reach the area"
        : owner.empty()         ? "the area is free"
                                : "the area is claimed, no frames");
    EXPECT_LE(during.longestWithoutFrames, kStartToFirstFrame * kSanitizerWaitFactor) << ProgramOutput();
    EXPECT_LE(after.longestWithoutFrames, kStartToFirstFrame * kSanitizerWaitFactor) << ProgramOutput();
    EXPECT_TRUE(after.syncingWithFrames || owner.empty()) << simulator->control("GET", "/control/state").body << "\n"
                                                          << ProgramOutput();
    // The wake's connect uses the key the program has: it does not pair again, as another
    // application to the bridge (whose areas the program would leave alone).
    EXPECT_EQ(Applications(), applications) << "the wake paired again\n" << ProgramOutput();
    if (row.resumes) {
        EXPECT_TRUE(after.syncingWithFrames) << "the session did not resume\n" << ProgramOutput();
    }
    if (row.resumedWithin.count() > 0) {
        ASSERT_TRUE(resumedAfter.has_value()) << "the session did not resume\n" << ProgramOutput();
        EXPECT_LE(*resumedAfter, row.resumedWithin * kSanitizerWaitFactor) << ProgramOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wakes, WakeResumeProgramTest,
    ::testing::Values(
        WakeRow{"HealthyBridgeFirstRun", WakeDisturbance::None, 0s, WakeRun::First, "video", true},
        WakeRow{"HealthyBridgeSecondRun", WakeDisturbance::None, 0s, WakeRun::Second, "video", true},
        WakeRow{"HeldTwentyFiveSecondsFirstRun", WakeDisturbance::Held, 25s, WakeRun::First},
        WakeRow{"HeldTwentyFiveSecondsSecondRun", WakeDisturbance::Held, 25s, WakeRun::Second},
        // Held from the sleep until just after the wake: the wake's first contact runs to its bound.
        WakeRow{"HeldFiveSecondsFirstRun", WakeDisturbance::Held, 5s, WakeRun::First, "video", true, false, 20s},
        WakeRow{"HeldFiveSecondsSecondRun", WakeDisturbance::Held, 5s, WakeRun::Second, "video", true, false, 20s},
        WakeRow{"PacketsDroppedTwentyFiveSecondsFirstRun", WakeDisturbance::DroppedPackets, 25s, WakeRun::First},
        WakeRow{"PacketsDroppedTwentyFiveSecondsSecondRun", WakeDisturbance::DroppedPackets, 25s, WakeRun::Second},
        WakeRow{"PacketsDroppedFromBeforeTheSleepFirstRun", WakeDisturbance::DroppedPackets, 25s, WakeRun::First,
                "video", false, true},
        WakeRow{"PacketsDroppedFromBeforeTheSleepSecondRun", WakeDisturbance::DroppedPackets, 25s, WakeRun::Second,
                "video", false, true},
        WakeRow{"FullReadsFailingTenSecondsFirstRun", WakeDisturbance::FullReadsFail, 10s, WakeRun::First, "video",
                true},
        WakeRow{"FullReadsFailingTenSecondsSecondRun", WakeDisturbance::FullReadsFail, 10s, WakeRun::Second, "video",
                true},
        WakeRow{"FullReadsFailingTenSecondsInMusic", WakeDisturbance::FullReadsFail, 10s, WakeRun::First, "music",
                true}),
    [](const ::testing::TestParamInfo<WakeRow>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

// A user's start that the bridge holds or answers late: build/bin/Corvane in simulator mode, connected
// and idle, watched at the simulator, at the remote control and in the window (the item-tree probe).
// - Within 45 s of the user's start the remote control and the window no longer say the lights
//   sync unless frames reach the bridge: a start the bridge carries out streams, one it does not
//   carry out in time is given up and the session ends.
// - A start the bridge carries out after it was given up is stopped again: the area is free.

#include "ResumedSessionRig.h"

#include "common/walk/ItemTree.h"
#include "common/walk/ProbeClient.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

enum class StartFault {
    EveryRequestHeld,  // every request accepted and never answered, until the fault is cleared
    StartAnsweredLate  // every area request carried out and answered `length` after it came in
};
enum class StartOutcome { Streams, GivenUp, EitherEnd };

struct HeldStart {
    std::string name;
    StartFault fault;
    std::chrono::milliseconds length;
    StartOutcome outcome;
};

void PrintTo(const HeldStart& row, std::ostream* out) {
    *out << row.name;
}

// How long after the user's start the program may still say it syncs while no frame goes out.
constexpr auto kStartSettled = 45s;

bool WindowSays(const walk::ItemTree& tree, const std::string& text) {
    return std::any_of(tree.items.begin(), tree.items.end(), [&](const walk::TreeItem& item) {
        return item.shown && item.isText && item.opacity > 0 && item.text == text;
    });
}

class HeldStartProgramTest : public ResumedSessionRig<ProgramRigTest>, public ::testing::WithParamInterface<HeldStart> {
protected:
    HeldStartProgramTest() : probe(*this) {}

    void EditConfiguration(rapidjson::Document& config) override { config["App"]["ShowSplash"].SetUint(0); }

    // The v2 id of the fixture's area.
    std::string TheArea() const {
        rapidjson::Document state;
        state.Parse(simulator->control("GET", "/control/state").body.c_str());
        if (!state.IsObject() || !state.HasMember("areas") || !state["areas"].IsArray() || state["areas"].Empty())
            return {};
        return state["areas"][0]["v2id"].GetString();
    }

    void AddStartFault() {
        const HeldStart& row = GetParam();
        if (row.fault == StartFault::EveryRequestHeld) {
            ASSERT_TRUE(AddFault(R"({"path":"/*","action":"hang"})"));
        } else {
            ASSERT_TRUE(AddFault(AreaFault(R"("delay_ms":)" + std::to_string(row.length.count()))));
        }
    }

    // Watches from the user's start until `kStartSettled` after it, or until the row's outcome
    // holds a few looks in a row; a hold is cleared once its length has passed, a late answer's
    // fault when the watch ends (the starts sent until then are answered late, a stop after it at
    // once).
    SyncingWatch WatchTheStart(RemoteClient& client, std::chrono::steady_clock::time_point start) {
        const HeldStart& row = GetParam();
        bool held = row.fault == StartFault::EveryRequestHeld;
        int looksSettled = 0;
        const auto settled = [&](const SyncingWatch& watch) {
            if (held && std::chrono::steady_clock::now() - start >= row.length) {
                held = !ClearFaults();
            }
            const bool syncing = NewestStatusSays(client, "syncing");
            const bool ended = row.outcome != StartOutcome::Streams && !syncing;
            const bool streams = row.outcome != StartOutcome::GivenUp && watch.syncingWithFrames;
            looksSettled = ended || streams ? looksSettled + 1 : 0;
            return looksSettled >= 10;
        };
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            start + kStartSettled * kSanitizerWaitFactor - std::chrono::steady_clock::now());
        SyncingWatch watch = WatchSyncing(client, left, settled);
        EXPECT_TRUE(ClearFaults());
        return watch;
    }

    // The start was given up before the bridge carried it out: once the last start sent has taken
    // effect, the area is free again, and a stop reached the bridge after that.
    void ExpectTheLateStartStoppedAgain(const std::string& area) {
        const auto starts = AreaRequestTimes("start");
        ASSERT_FALSE(starts.empty());
        const int64_t carriedOut = starts.back() + GetParam().length.count();
        const auto stoppedAfter = [&] {
            const auto stops = AreaRequestTimes("stop");
            return std::any_of(stops.begin(), stops.end(), [&](int64_t t) { return t >= carriedOut; });
        };
        const bool stopped =
            WaitUntil([&] { return stoppedAfter() && AreaOwner(area).empty(); }, 60s * kSanitizerWaitFactor);
        std::printf("the start carried out after the give-up: %s\n",
                    stopped ? "stopped again, the area is free" : "the area is left claimed");
        EXPECT_TRUE(stopped) << simulator->control("GET", "/control/requests").body << "\n" << ProgramOutput();
    }

    walk::ProbeClient probe;
};

TEST_P(HeldStartProgramTest, SyncingOnlyWithFramesWithinTheBoundAndTheAreaStreamedToOrFree) {
    const HeldStart& row = GetParam();
    probe.Attach();
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    const std::string area = TheArea();
    ASSERT_FALSE(area.empty());
    simulator->control("DELETE", "/control/frames");

    ASSERT_NO_FATAL_FAILURE(AddStartFault());
    const auto start = std::chrono::steady_clock::now();
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    const SyncingWatch watch = WatchTheStart(client, start);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const bool syncing = NewestStatusSays(client, "syncing");
    std::printf("%lld ms after the start: %s; \"syncing\" without frames at most %lld ms\n",
                static_cast<long long>(took.count()),
                watch.syncingWithFrames ? "frames reach the area"
                : syncing               ? "\"syncing\", no frames"
                                        : "not syncing",
                static_cast<long long>(watch.longestWithoutFrames.count()));
    EXPECT_TRUE(watch.syncingWithFrames || !syncing) << ProgramOutput();
    if (row.outcome == StartOutcome::Streams) {
        EXPECT_TRUE(watch.syncingWithFrames) << "the start did not stream\n" << ProgramOutput();
    }
    if (row.outcome == StartOutcome::GivenUp) {
        EXPECT_FALSE(syncing) << ProgramOutput();
    }
    const std::string button = watch.syncingWithFrames ? "Stop light sync" : "Start light sync";
    EXPECT_TRUE(probe.LookUntil([&](const walk::ItemTree& t) { return WindowSays(t, button); }, 10s))
        << "the window does not say " << button << "\n"
        << ProgramOutput();

    if (row.outcome == StartOutcome::GivenUp) {
        ExpectTheLateStartStoppedAgain(area);
    } else if (!watch.syncingWithFrames) {
        EXPECT_TRUE(WaitUntil([&] { return AreaOwner(area).empty(); }, 30s * kSanitizerWaitFactor))
            << "the area is claimed with nothing streamed\n"
            << simulator->control("GET", "/control/state").body << "\n"
            << ProgramOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HeldStartProgramTest,
    ::testing::Values(
        HeldStart{"EveryRequestHeldTenSeconds", StartFault::EveryRequestHeld, 10s, StartOutcome::Streams},
        HeldStart{"EveryRequestHeldThirtySeconds", StartFault::EveryRequestHeld, 30s, StartOutcome::EitherEnd},
        HeldStart{"StartAnsweredEighteenSecondsLate", StartFault::StartAnsweredLate, 18s, StartOutcome::Streams},
        HeldStart{"StartCarriedOutAfterItWasGivenUp", StartFault::StartAnsweredLate, 40s, StartOutcome::GivenUp}),
    [](const ::testing::TestParamInfo<HeldStart>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

// The first start streams at once on a bridge with several entertainment areas: build/bin/Corvane in
// simulator mode, where the program picks an area by itself while it connects, against a bridge with
// two or three areas; one start from the remote control (or the start at start-up), frames at the
// simulator, and no end of a session on the way.

#include "common/program/ProgramRigTest.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSessionEndedLine = "Light sync stopped";

struct FirstStart {
    std::string name;
    std::string fixture;
    std::string mode;  // the remote control's sync mode; empty: Video started at start-up
};

void PrintTo(const FirstStart& row, std::ostream* out) {
    *out << row.name;
}

class FirstStartOfSeveralAreasProgramTest : public ProgramWithoutBusesTest,
                                            public ::testing::WithParamInterface<FirstStart> {
protected:
    FirstStartOfSeveralAreasProgramTest() {
        options.simulatorArguments = {"--fixture", bridge_sim_fixture(GetParam().fixture)};
    }

    void EditConfiguration(rapidjson::Document& config) override {
        if (GetParam().mode.empty()) {
            config["App"]["StartSyncAtStartup"].SetBool(true);
            config["App"]["SyncStartupMode"].SetUint(2);
        }
    }
};

TEST_P(FirstStartOfSeveralAreasProgramTest, TheFirstStartStreams) {
    ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    size_t stops = 0;
    // The start at start-up may come before the remote control has seen the bridge connected.
    if (GetParam().mode.empty()) {
        ASSERT_TRUE(Connect(client)) << ProgramOutput();
    } else {
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
        stops = OccurrencesOf(ProgramLog(), kSessionEndedLine);
        client.Send(R"({"command":"start_sync","data":{"mode":")" + GetParam().mode + R"("}})");
    }
    const auto asked = std::chrono::steady_clock::now();
    const bool streaming =
        WaitUntil([&] { return !StreamingArea().empty() || OccurrencesOf(ProgramLog(), kSessionEndedLine) > stops; },
                  20s * kSanitizerWaitFactor);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("%s: %s %lld ms after the start, %zu ends of a session\n", GetParam().name.c_str(),
                StreamingArea().empty() ? "not streaming" : "streaming", static_cast<long long>(took.count()),
                OccurrencesOf(ProgramLog(), kSessionEndedLine) - stops);
    ASSERT_TRUE(streaming) << ProgramOutput();
    ASSERT_FALSE(StreamingArea().empty()) << "the first start ended at once\n" << ProgramOutput();
    EXPECT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    EXPECT_TRUE(FramesArrive()) << ProgramOutput();
    EXPECT_EQ(OccurrencesOf(ProgramLog(), kSessionEndedLine), stops) << ProgramOutput();
    EXPECT_EQ(OccurrencesOf(ProgramLog(), "Group selection didn't work!"), 0u) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Bridges, FirstStartOfSeveralAreasProgramTest,
                         ::testing::Values(FirstStart{"VideoOnThreeAreas", "three-areas.json", "video"},
                                           FirstStart{"MusicOnThreeAreas", "three-areas.json", "music"},
                                           FirstStart{"VideoOnTwoAreas", "study-before-ten-lamps.json", "video"},
                                           FirstStart{"MusicOnTwoAreas", "study-before-ten-lamps.json", "music"},
                                           FirstStart{"AtStartUpOnThreeAreas", "three-areas.json", ""}),
                         [](const ::testing::TestParamInfo<FirstStart>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

// A bridge that is slow but honest gets in: build/bin/Corvane against the bridge simulator, started a
// second time (the first connected it), watched at the simulator and at the remote control.
// - One list of the full read answered late (17 s, 40 s): the program is connected and a start
//   streams within 90 s of the program's start.
// - A big household's scene list on a slow link, its bytes flowing all along for some 20 s: the first
//   contact connects (the read is not cut and made again).

#include "common/program/ProgramRigTest.h"
#include "common/sim/ChildProcess.h"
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

constexpr const char* kScenePath = "/vorn/v2/resource/scene";
// From the program's start to connected and a start streaming.
constexpr auto kStartToStreaming = 90s;
// The big household's scene list takes about this long at the link's rate.
constexpr int kSlowLinkSeconds = 20;

enum class Slowness { LateAnswer, SlowLink };

struct SlowBridgeRow {
    std::string name;
    Slowness slowness;
    int lateMs = 0;  // LateAnswer: the scene list's delay
};

void PrintTo(const SlowBridgeRow& row, std::ostream* out) {
    *out << row.name;
}

long long MillisecondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count();
}

class SlowBridgeProgramTest : public ProgramRigTest, public ::testing::WithParamInterface<SlowBridgeRow> {
protected:
    void EditConfiguration(rapidjson::Document& config) override { config["App"]["ShowSplash"].SetUint(0); }

    int RequestsTo(const std::string& path) const {
        rapidjson::Document requests;
        requests.Parse(SimulatorControl("GET", "/control/requests").body.c_str());
        int count = 0;
        if (requests.HasParseError() || !requests.IsArray())
            return count;
        for (const auto& request : requests.GetArray())
            count += request.HasMember("path") && request["path"] == path.c_str() ? 1 : 0;
        return count;
    }

    // The simulator back as a household of 200 scenes (each naming the three lamps).
    void MakeABigHousehold() {
        const std::string fixture = FixtureAsTheBridgeHasIt([](rapidjson::Document& bridge) {
            auto& scenes = bridge["scenes"];
            const rapidjson::Value model(scenes[0], bridge.GetAllocator());
            for (int scene = 1; scene < 200; ++scene) {
                rapidjson::Value copy(model, bridge.GetAllocator());
                const std::string id = "Sc3neMany" + std::to_string(10000 + scene);
                copy["id"].SetString(id.c_str(), bridge.GetAllocator());
                const std::string name = "Evening " + std::to_string(scene);
                copy["name"].SetString(name.c_str(), bridge.GetAllocator());
                scenes.PushBack(copy, bridge.GetAllocator());
            }
        });
        ASSERT_FALSE(fixture.empty());
        SwitchOffSimulator();
        ASSERT_TRUE(SwitchOnSimulator(fixture, true)) << Problem();
    }

    // The size of the scene list the simulator answers with.
    size_t SceneListBytes() const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        if (!state.IsObject() || !state.HasMember("applications") || state["applications"].Empty())
            return 0;
        const std::string user = state["applications"][0]["username"].GetString();
        const CommandResult list =
            ChildProcess::run({"curl", "-sk", "-H", "qir-application-key: " + user,
                               "https://127.0.0.1:" + std::to_string(simulator->port("https")) + kScenePath});
        return list.exit_code == 0 ? list.output.size() : 0;
    }

    void MakeTheBridgeSlow() {
        const SlowBridgeRow& row = GetParam();
        std::string fault;
        if (row.slowness == Slowness::LateAnswer) {
            fault = std::string(R"({"path":")") + kScenePath + R"(","delay_ms":)" + std::to_string(row.lateMs) + "}";
        } else {
            ASSERT_NO_FATAL_FAILURE(MakeABigHousehold());
            const size_t bytes = SceneListBytes();
            ASSERT_GT(bytes, 100u * 1024) << "not a big household's scene list";
            std::printf("the scene list: %zu bytes at %zu bytes a second\n", bytes, bytes / kSlowLinkSeconds);
            fault = std::string(R"({"path":")") + kScenePath + R"(","action":"trickle","bytes_per_s":)" +
                    std::to_string(bytes / kSlowLinkSeconds) + "}";
        }
        ASSERT_EQ(SimulatorControl("POST", "/control/faults", fault).status, 200) << fault;
    }
};

TEST_P(SlowBridgeProgramTest, ConnectsAndAStartStreamsWithinNinetySeconds) {
    const SlowBridgeRow& row = GetParam();
    {
        RemoteClient pairing;
        size_t next = 0;
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        ASSERT_TRUE(ConnectWithTheBridgeUp(pairing, next)) << ProgramOutput();
        ASSERT_EQ(program.Stop(), 0) << ProgramOutput();
    }
    ASSERT_NO_FATAL_FAILURE(MakeTheBridgeSlow());
    SimulatorControl("DELETE", "/control/requests");
    const size_t failedBefore = OccurrencesOf(ProgramLog(), "ID_FINISH_RETRIEVING_FAILED");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    const bool connected =
        WaitForStatus(client, next, SaysConnected, kStartToStreaming * kSanitizerWaitFactor).has_value();
    const long long connectedMs = MillisecondsSince(start);
    const int sceneReads = RequestsTo(kScenePath);
    const size_t failedReads = OccurrencesOf(ProgramLog(), "ID_FINISH_RETRIEVING_FAILED") - failedBefore;
    std::printf("%s %lld ms after the start; %d scene list reads, %zu failed reads\n",
                connected ? "connected" : "not connected", connectedMs, sceneReads, failedReads);
    ASSERT_TRUE(connected) << ProgramOutput();

    SimulatorControl("DELETE", "/control/frames");
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    ASSERT_TRUE(WaitForStatus(client, next, SaysSyncing)) << ProgramOutput();
    ASSERT_TRUE(FramesArrive()) << ProgramOutput();
    const long long streamingMs = MillisecondsSince(start);
    std::printf("frames %lld ms after the start\n", streamingMs);
    EXPECT_LT(streamingMs,
              std::chrono::duration_cast<std::chrono::milliseconds>(kStartToStreaming).count() * kSanitizerWaitFactor);
    if (row.slowness == Slowness::SlowLink) {
        EXPECT_EQ(sceneReads, 1) << "the flowing answer was cut";
        EXPECT_EQ(failedReads, 0u);
    } else {
        // The late list outlasts the first contact's bound: the later contact's longer one let it in.
        EXPECT_GE(sceneReads, 2) << "the late answer was never cut: the fault took no effect";
        EXPECT_GE(failedReads, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(SlowBridges, SlowBridgeProgramTest,
                         ::testing::Values(SlowBridgeRow{"SceneListSeventeenSecondsLate", Slowness::LateAnswer, 17000},
                                           SlowBridgeRow{"SceneListFortySecondsLate", Slowness::LateAnswer, 40000},
                                           SlowBridgeRow{"BigHouseholdBehindASlowLink", Slowness::SlowLink}),
                         [](const ::testing::TestParamInfo<SlowBridgeRow>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

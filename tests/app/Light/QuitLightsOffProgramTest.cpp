// "Turn off lights when Corvane is closed" with a bridge that answers slowly: build/bin/Corvane
// quits (SIGTERM) with the setting on while the simulator holds every light command for a while
// before it answers. Each lamp has been switched off, and answered, once the program has ended. A
// command the bridge refuses (429, too many requests) leaves its own lamp on and no other. A
// bridge that holds the commands (or every request, during a session) without ever answering still
// lets the quit end within seconds.

#include "common/program/ProgramRigTest.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

struct SlowBridge {
    std::string name;
    std::string fixture;
    // The simulator's faults for the light commands (or every request), matched in this order.
    std::vector<std::string> faults;
    bool answers;         // false: the bridge never answers them
    bool syncing;         // the quit comes during a Video session
    size_t refused = 0;  // commands the bridge answers with 429
};

void PrintTo(const SlowBridge& bridge, std::ostream* out) {
    *out << bridge.name;
}

class QuitLightsOffProgramTest : public ProgramWithoutBusesTest, public ::testing::WithParamInterface<SlowBridge> {
protected:
    QuitLightsOffProgramTest() { options.simulatorArguments = {"--fixture", bridge_sim_fixture(GetParam().fixture)}; }

    void EditConfiguration(rapidjson::Document& config) override {
        config["App"]["TurnOffLightsAtShutdown"].SetBool(true);
    }

    // The version 1 ids of the simulator's lamps that are on / all of them.
    std::vector<std::string> Lamps(bool onlyThoseOn) const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        std::vector<std::string> lamps;
        if (state.HasParseError() || !state.IsObject() || !state["lights"].IsArray())
            return lamps;
        for (const auto& light : state["lights"].GetArray()) {
            if (!onlyThoseOn || light["on"].GetBool())
                lamps.emplace_back(light["id"].GetString());
        }
        return lamps;
    }
};

TEST_P(QuitLightsOffProgramTest, EveryLampIsOffOnceTheQuitHasEnded) {
    const SlowBridge& bridge = GetParam();
    const std::vector<std::string> lamps = Lamps(false);
    ASSERT_GE(lamps.size(), 3u);
    for (const auto& lamp : lamps) {
        ASSERT_EQ(SimulatorControl("POST", "/control/lights/" + lamp, R"({"on":true})").status, 200);
    }
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    if (bridge.syncing) {
        ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    } else {
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    }
    for (const auto& fault : bridge.faults) {
        ASSERT_EQ(SimulatorControl("POST", "/control/faults", fault).status, 200);
    }

    const auto quit = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const auto exitCode = program.WaitForExit(10s * kSanitizerWaitFactor);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
    const std::vector<std::string> leftOn = Lamps(true);
    std::printf("the program %s %lld ms after SIGTERM; %zu of %zu lamps left on\n", exitCode ? "ended" : "still ran",
                static_cast<long long>(took.count()), leftOn.size(), lamps.size());
    if (!exitCode) {
        program.Kill();
        FAIL() << "the quit waits for the bridge\n" << ProgramOutput();
    }
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
    if (bridge.answers) {
        EXPECT_EQ(leftOn.size(), bridge.refused) << ProgramOutput();
        // Answered before the end, not only received: a command the program gave up on in flight
        // may still be carried out by the bridge.
        EXPECT_EQ(OccurrencesOf(ProgramLog(), R"(Done with {"on":{"on":false}})"), lamps.size() - bridge.refused)
            << ProgramOutput();
        EXPECT_EQ(OccurrencesOf(ProgramLog(), "Error, http status code: 429"), bridge.refused) << ProgramOutput();
        EXPECT_EQ(ProgramLog().find("commands at stop"), std::string::npos) << ProgramOutput();
    }
    if (bridge.refused > 0) {
        // Every fault with a count has been used up: the refusal hit a command.
        EXPECT_EQ(SimulatorControl("GET", "/control/faults").body, "[]");
    }
}

INSTANTIATE_TEST_SUITE_P(
    LightCommands, QuitLightsOffProgramTest,
    ::testing::Values(SlowBridge{"TenLampsAnswered200msLater", "ten-lamps.json",
                                 {R"({"method":"PUT","path":"/vorn/v2/resource/light/*","delay_ms":200})"}, true, false},
                      SlowBridge{"ThreeLampsAnswered1600msLater", "one-area.json",
                                 {R"({"method":"PUT","path":"/vorn/v2/resource/light/*","delay_ms":1600})"}, true,
                                 false},
                      // The first rule lets three commands through as they are; the fourth is refused.
                      SlowBridge{"TenLampsTheFourthRefused", "ten-lamps.json",
                                 {R"({"method":"PUT","path":"/vorn/v2/resource/light/*","count":3})",
                                  R"({"method":"PUT","path":"/vorn/v2/resource/light/*","status":429,"count":1})"},
                                 true, false, 1},
                      SlowBridge{"TenLampsNeverAnswered", "ten-lamps.json",
                                 {R"({"method":"PUT","path":"/vorn/v2/resource/light/*","action":"hang"})"}, false,
                                 false},
                      SlowBridge{"TenLampsWhileSyncingAndEveryRequestNeverAnswered", "ten-lamps.json",
                                 {R"({"path":"/*","action":"hang"})"}, false, true}),
    [](const ::testing::TestParamInfo<SlowBridge>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

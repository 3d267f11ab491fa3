// "Turn off lights when Corvane is closed" leaves alone the lamps of an area another application
// streams to: build/bin/Corvane quits (SIGTERM) with the setting on, and the simulator's request
// log shows which of the selected area's lamps got a light command.
// - another application streams the area since before the program connected: no command;
// - another application takes the area during the program's Video session: no command;
// - the area free, or streamed to by the program's own Video session: each of its lamps is switched
//   off, as the setting asks.

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOneAreaFixture = "one-area.json";  // the rig's bridge
constexpr const char* kAreaId = "200";

enum class Owner { AnotherApplicationFromTheStart, AnotherApplicationDuringVideo, ThisProgramStreaming, Nobody };

struct AtTheQuit {
    std::string name;
    Owner owner;
};

void PrintTo(const AtTheQuit& row, std::ostream* out) {
    *out << row.name;
}

class QuitOtherApplicationsAreaProgramTest : public AreaClaimRig<ProgramWithoutBusesTest>,
                                             public ::testing::WithParamInterface<AtTheQuit> {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        config["App"]["TurnOffLightsAtShutdown"].SetBool(true);
    }

    void GiveTheAreaTo(const std::string& owner) const {
        ASSERT_FALSE(owner.empty()) << "the bridge knows no other application";
        ASSERT_EQ(SimulatorControl("POST", std::string("/control/entertainment/") + kAreaId,
                                   R"({"owner":")" + owner + R"("})")
                      .status,
                  200);
    }

    // The program connected, the area's owner as the row has it, and the area's v2 id.
    void ReachTheQuit(std::string& area) {
        RemoteClient client;
        size_t next = 0;
        switch (GetParam().owner) {
        case Owner::AnotherApplicationFromTheStart:
            // Before the program pairs, the bridge knows only the other application.
            ASSERT_NO_FATAL_FAILURE(GiveTheAreaTo(OtherApplication("")));
            ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
            ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
            area = AreaV2Id();
            return;
        case Owner::AnotherApplicationDuringVideo: {
            ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
            StreamVideo(client, next, area);
            if (HasFatalFailure())
                return;
            const size_t stops = OccurrencesOf(ProgramLog(), "Light sync stopped");
            ASSERT_NO_FATAL_FAILURE(GiveTheAreaTo(OtherApplication(AreaOwner(area))));
            ASSERT_TRUE(WaitForLog("Light sync stopped", 30s * kSanitizerWaitFactor, stops + 1)) << ProgramOutput();
            return;
        }
        case Owner::ThisProgramStreaming:
            ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
            StreamVideo(client, next, area);
            return;
        case Owner::Nobody:
            ASSERT_TRUE(StartProgram({"-swr"})) << ProgramOutput();
            ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
            area = AreaV2Id();
            return;
        }
    }

    std::string AreaV2Id() const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        if (state.IsObject() && state.HasMember("areas") && state["areas"].IsArray()) {
            for (const auto& entry : state["areas"].GetArray()) {
                if (entry["id"] == kAreaId)
                    return entry["v2id"].GetString();
            }
        }
        return {};
    }

    void SwitchOnEveryLamp() const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        ASSERT_TRUE(state.IsObject() && state.HasMember("lights"));
        for (const auto& light : state["lights"].GetArray()) {
            const std::string id = light["id"].GetString();
            ASSERT_EQ(SimulatorControl("POST", "/control/lights/" + id, R"({"on":true})").status, 200);
        }
    }

    // The lamps (v2 ids) among `lamps` that are on at the simulator.
    std::vector<std::string> LampsOn(const std::vector<std::string>& lamps) const {
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        std::vector<std::string> on;
        if (!state.IsObject() || !state.HasMember("lights"))
            return on;
        for (const auto& light : state["lights"].GetArray()) {
            for (const auto& lamp : lamps) {
                if (light["v2id"] == lamp.c_str() && light["on"].GetBool())
                    on.push_back(lamp);
            }
        }
        return on;
    }
};

TEST_P(QuitOtherApplicationsAreaProgramTest, SwitchesOffOnlyLampsNoOtherApplicationStreams) {
    const Owner owner = GetParam().owner;
    const bool othersArea =
        owner == Owner::AnotherApplicationFromTheStart || owner == Owner::AnotherApplicationDuringVideo;
    const std::vector<std::string> lamps = AreaLamps(kOneAreaFixture, kAreaId);
    ASSERT_FALSE(lamps.empty());
    ASSERT_NO_FATAL_FAILURE(SwitchOnEveryLamp());
    std::string area;
    ASSERT_NO_FATAL_FAILURE(ReachTheQuit(area));
    ASSERT_FALSE(area.empty());
    const std::string streamer = AreaOwner(area);
    ASSERT_EQ(streamer.empty(), owner == Owner::Nobody) << streamer;

    ASSERT_EQ(SimulatorControl("DELETE", "/control/requests").status, 200);
    QuitWithinTenSeconds();
    int commands = 0;
    const size_t commanded = LampsCommanded(lamps, &commands).size();
    const size_t leftOn = LampsOn(lamps).size();
    std::printf("%d light commands to %zu of the area's %zu lamps at the quit; %zu left on\n", commands, commanded,
                lamps.size(), leftOn);
    if (othersArea) {
        EXPECT_EQ(commands, 0) << SimulatorControl("GET", "/control/requests").body << "\n" << ProgramOutput();
        EXPECT_EQ(leftOn, lamps.size());
        EXPECT_EQ(AreaOwner(area), streamer) << ProgramOutput();
    } else {
        EXPECT_EQ(commanded, lamps.size()) << SimulatorControl("GET", "/control/requests").body << "\n"
                                           << ProgramOutput();
        EXPECT_EQ(leftOn, 0u) << ProgramOutput();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, QuitOtherApplicationsAreaProgramTest,
    ::testing::Values(AtTheQuit{"AnotherApplicationSinceBeforeTheConnect", Owner::AnotherApplicationFromTheStart},
                      AtTheQuit{"AnotherApplicationTookItDuringVideo", Owner::AnotherApplicationDuringVideo},
                      AtTheQuit{"ThisProgramsVideoSession", Owner::ThisProgramStreaming},
                      AtTheQuit{"NoOwner", Owner::Nobody}),
    [](const ::testing::TestParamInfo<AtTheQuit>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

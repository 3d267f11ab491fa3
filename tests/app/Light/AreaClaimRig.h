#pragma once

// What the area-claim tests of the running program read at the bridge simulator: the area requests
// it received, the areas' owners and the program's own application, the light commands to an
// area's lamps, and the quit within its bar.

#include "common/files/ScratchFolder.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace corvane::test {

inline constexpr const char* kAreaPath = "/vorn/v2/resource/entertainment_configuration/";
inline constexpr const char* kLightPath = "/vorn/v2/resource/light/";

// A fault on the area's requests (its start and its stop), with the rule's further members.
inline std::string AreaFault(const std::string& members) {
    return R"({"method":"PUT","path":")" + std::string(kAreaPath) + R"(*",)" + members + "}";
}

template <class Base>
class AreaClaimRig : public Base {
protected:
    using Base::program;
    using Base::simulator;

    bool AddFault(const std::string& fault) const {
        return simulator->control("POST", "/control/faults", fault).status == 200;
    }
    bool ClearFaults() const { return simulator->control("DELETE", "/control/faults").status == 200; }

    static constexpr const char* kLink = "eth0";

    // A wired link the program's network monitor watches (a veth pair: up with its peer, it has a
    // carrier); the bridge stays on loopback.
    bool AddWiredLink() const {
        return std::system("ip link add eth0 type veth peer name eth0p && ip addr add 10.213.9.1/24 dev eth0 && "
                           "ip link set eth0p up") == 0 &&
               this->networkNamespace.setLinkUp(kLink, true);
    }

    // The times (the simulator's monotonic clock, ms) of the area requests with this action
    // ("start" or "stop") it has received, also those it held or refused.
    std::vector<int64_t> AreaRequestTimes(const std::string& action) const {
        rapidjson::Document requests;
        requests.Parse(simulator->control("GET", "/control/requests").body.c_str());
        std::vector<int64_t> times;
        if (requests.HasParseError() || !requests.IsArray())
            return times;
        const std::string wanted = R"("action":")" + action + R"(")";
        for (const auto& request : requests.GetArray()) {
            if (!request.HasMember("method") || request["method"] != "PUT" || !request.HasMember("path") ||
                !request.HasMember("body") || !request.HasMember("monotonic_ms"))
                continue;
            const std::string path = request["path"].GetString();
            if (path.rfind(kAreaPath, 0) == 0 &&
                std::string(request["body"].GetString()).find(wanted) != std::string::npos)
                times.push_back(request["monotonic_ms"].GetInt64());
        }
        return times;
    }
    int AreaRequests(const std::string& action) const { return static_cast<int>(AreaRequestTimes(action).size()); }

    // A Video session (the program started), its frames at the simulator, and the area it streams
    // to.
    void StreamVideo(RemoteClient& client, size_t& next, std::string& area) {
        ASSERT_TRUE(this->StartVideoSession(client, next)) << this->ProgramOutput();
        area = this->StreamingArea();
        ASSERT_FALSE(area.empty());
    }

    // A Video session of the program: the remote control's client, the messages read (past
    // "syncing"), the area streamed to and its owner at the simulator (the program's application).
    struct VideoSession {
        RemoteClient client;
        size_t next = 0;
        std::string area;
        std::string owner;
    };

    // The program started with the rig's switches, and its Video session streaming.
    void StartAndStreamVideo(VideoSession& session) {
        ASSERT_TRUE(this->StartProgram({"-swr"})) << this->ProgramOutput();
        StreamVideo(session.client, session.next, session.area);
        if (!this->HasFatalFailure())
            session.owner = AreaOwner(session.area);
    }

    // The login manager announces a sleep; the program lets it go once its session has stopped.
    void SleepUntilLetGo() {
        const int taken = this->logind->InhibitorsTaken();
        this->logind->PrepareForSleep(true);
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return this->logind->InhibitorsReleased() == taken; },
                                           std::chrono::seconds(15)))
            << "the program did not let the sleep go\n"
            << this->ProgramOutput();
    }

    // A text member of the simulator's entry for the area (named by its v2 id), empty without one.
    std::string AreaMember(const std::string& area, const char* member) const {
        rapidjson::Document state;
        state.Parse(simulator->control("GET", "/control/state").body.c_str());
        if (!state.IsObject() || !state.HasMember("areas") || !state["areas"].IsArray())
            return {};
        for (const auto& entry : state["areas"].GetArray()) {
            if (entry.HasMember("v2id") && entry["v2id"] == area.c_str() && entry.HasMember(member))
                return entry[member].GetString();
        }
        return {};
    }
    // The application that streams to the area (its user name), empty when none does.
    std::string AreaOwner(const std::string& area) const { return AreaMember(area, "owner"); }
    // The area's id as the simulator's control API names it (the fixture's v1 id).
    std::string AreaControlId(const std::string& area) const { return AreaMember(area, "id"); }

    // An application the bridge knows other than `than` (the program's own), empty when none.
    std::string OtherApplication(const std::string& than) const {
        rapidjson::Document state;
        state.Parse(simulator->control("GET", "/control/state").body.c_str());
        if (!state.IsObject() || !state.HasMember("applications") || !state["applications"].IsArray())
            return {};
        for (const auto& application : state["applications"].GetArray()) {
            const std::string user = application["username"].GetString();
            if (user != than)
                return user;
        }
        return {};
    }

    // The v2 ids of the lamps: of the area `areaId` (its v1 id) of the simulator's fixture file, or
    // every lamp of its areas when empty.
    std::vector<std::string> AreaLamps(const std::string& fixtureFile, const std::string& areaId = {}) const {
        rapidjson::Document fixture;
        fixture.Parse(ScratchFolder::read(bridge_sim_fixture(fixtureFile)).c_str());
        rapidjson::Document state;
        state.Parse(this->SimulatorControl("GET", "/control/state").body.c_str());
        std::set<std::string> wanted;
        if (fixture.IsObject() && fixture.HasMember("entertainment")) {
            for (const auto& area : fixture["entertainment"].GetArray()) {
                if (areaId.empty() || area["id"] == areaId.c_str())
                    for (const auto& light : area["lights"].GetArray())
                        wanted.insert(light["id"].GetString());
            }
        }
        std::vector<std::string> lamps;
        if (!state.IsObject() || !state.HasMember("lights"))
            return lamps;
        for (const auto& light : state["lights"].GetArray()) {
            if (wanted.count(light["id"].GetString()) != 0)
                lamps.push_back(light["v2id"].GetString());
        }
        return lamps;
    }

    // The lamps among `lamps` that the simulator has received a light command for, and how many
    // commands they received.
    std::set<std::string> LampsCommanded(const std::vector<std::string>& lamps, int* commands = nullptr) const {
        rapidjson::Document requests;
        requests.Parse(this->SimulatorControl("GET", "/control/requests").body.c_str());
        std::set<std::string> commanded;
        int count = 0;
        if (requests.HasParseError() || !requests.IsArray())
            return commanded;
        for (const auto& request : requests.GetArray()) {
            if (!request.HasMember("method") || request["method"] != "PUT" || !request.HasMember("path"))
                continue;
            const std::string path = request["path"].GetString();
            for (const auto& lamp : lamps) {
                if (path == kLightPath + lamp) {
                    commanded.insert(lamp);
                    ++count;
                }
            }
        }
        if (commands != nullptr)
            *commands = count;
        return commanded;
    }

    // SIGTERM, then the exit within the quit's bar.
    void QuitWithinTenSeconds() {
        const auto quit = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
        const auto exitCode = program.WaitForExit(std::chrono::seconds(10) * kSanitizerWaitFactor);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
        std::printf("the program %s %lld ms after SIGTERM\n", exitCode ? "ended" : "still ran",
                    static_cast<long long>(took.count()));
        ASSERT_TRUE(exitCode.has_value()) << "the quit waits\n" << this->ProgramOutput();
        EXPECT_EQ(*exitCode, 0) << this->ProgramOutput();
    }
};

}  // namespace corvane::test

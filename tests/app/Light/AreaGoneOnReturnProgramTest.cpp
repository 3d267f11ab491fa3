// The bridge restarts without the area a session streamed to: build/bin/Corvane in simulator mode
// against a bridge with two areas and with one, watched at the simulator, at the remote control
// and in the window (the item-tree probe). The session that would resume by itself does not go
// to an area the user never chose: nothing is streamed, the remote control does not say
// "syncing", and the window no longer shows the gone area's plate.

#include "ResumedSessionRig.h"

#include "common/files/ScratchFolder.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/walk/ItemTree.h"
#include "common/walk/ProbeClient.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

struct BridgeAreas {
    std::string name;
    std::string fixture;  // the bridge the session starts on
};

void PrintTo(const BridgeAreas& row, std::ostream* out) {
    *out << row.name;
}

bool PlateShows(const walk::ItemTree& tree, const std::string& text) {
    return tree.ShowsText(text);
}

class AreaGoneOnReturnProgramTest : public ResumedSessionRig<ProgramRigTest>,
                                    public ::testing::WithParamInterface<BridgeAreas> {
protected:
    AreaGoneOnReturnProgramTest() : probe(*this) {}

    void EditConfiguration(rapidjson::Document& config) override { config["App"]["ShowSplash"].SetUint(0); }

    // The name the row's fixture gives the area of this id.
    std::string FixtureAreaName(const std::string& id) const {
        rapidjson::Document fixture;
        fixture.Parse(ScratchFolder::read(bridge_sim_fixture(GetParam().fixture)).c_str());
        if (fixture.HasParseError() || !fixture.HasMember("entertainment"))
            return {};
        for (const auto& entry : fixture["entertainment"].GetArray()) {
            if (entry["id"] == id.c_str())
                return entry["name"].GetString();
        }
        return {};
    }

    // The row's bridge as the simulator has it now (its applications), without the area `gone`
    // (the fixture's id), written to the scratch folder.
    std::string BridgeWithout(const std::string& gone) const {
        rapidjson::Document fixture;
        fixture.Parse(ScratchFolder::read(bridge_sim_fixture(GetParam().fixture)).c_str());
        rapidjson::Document state;
        state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
        if (fixture.HasParseError() || !state.IsObject() || !state.HasMember("applications"))
            return {};
        fixture["applications"].CopyFrom(state["applications"], fixture.GetAllocator());
        auto& areas = fixture["entertainment"];
        for (auto entry = areas.Begin(); entry != areas.End(); ++entry) {
            if ((*entry)["id"] == gone.c_str()) {
                areas.Erase(entry);
                break;
            }
        }
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        fixture.Accept(writer);
        const std::string path = scratch / "bridge-without-the-area.json";
        ScratchFolder::write(path, text.GetString());
        return path;
    }

    // A Video session streamed to. Where the bridge has two areas, a first start may meet the
    // selection of one still going on and end: it is asked again.
    void StartStreaming(RemoteClient& client, size_t& next) {
        ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
        for (int attempt = 0; attempt < 3 && StreamingArea().empty(); ++attempt) {
            client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
            WaitUntil([&] { return !StreamingArea().empty(); }, 10s * kSanitizerWaitFactor);
        }
        ASSERT_FALSE(StreamingArea().empty()) << ProgramOutput();
        ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
            << ProgramOutput();
        ASSERT_TRUE(FramesArrive()) << ProgramOutput();
    }

    // The reads of the bridge's resources the simulator has received.
    int ResourceReads() const {
        rapidjson::Document requests;
        requests.Parse(SimulatorControl("GET", "/control/requests").body.c_str());
        int reads = 0;
        if (requests.HasParseError() || !requests.IsArray())
            return reads;
        for (const auto& request : requests.GetArray()) {
            if (request.HasMember("method") && request["method"] == "GET" && request.HasMember("path") &&
                std::string(request["path"].GetString()).rfind("/vorn/v2/resource", 0) == 0)
                ++reads;
        }
        return reads;
    }

    walk::ProbeClient probe;
};

TEST_P(AreaGoneOnReturnProgramTest, NothingStreamedToAnotherAreaAndNoPlateOfTheGoneOne) {
    if (GetParam().fixture != "one-area.json") {
        SwitchOffSimulator();
        ASSERT_TRUE(SwitchOnSimulator(bridge_sim_fixture(GetParam().fixture), true)) << Problem();
    }
    probe.Attach();
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartStreaming(client, next));
    const std::string area = StreamingArea();
    const std::string name = FixtureAreaName(AreaControlId(area));
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(probe.LookUntil([&](const walk::ItemTree& t) { return PlateShows(t, name); }, 30s)) << ProgramOutput();
    const std::string fixture = BridgeWithout(AreaControlId(area));
    ASSERT_FALSE(fixture.empty());

    // Restarted without the area, at once; the program reads it afresh.
    SwitchOffSimulator();
    ASSERT_TRUE(SwitchOnSimulator(fixture, false)) << Problem();
    ASSERT_TRUE(WaitUntil([&] { return ResourceReads() > 0; }, 90s * kSanitizerWaitFactor)) << ProgramOutput();

    // A resumed start reaches the bridge well within a few seconds of the read.
    const auto started = [&] { return AreaRequests("start") > 0 || !StreamingArea().empty(); };
    const bool streamed = TestQt::RunEventsUntil(started, 8s);
    std::printf("after the bridge's return: %s\n",
                streamed ? ("a start reached the bridge for " + StreamingArea()).c_str() : "nothing started");
    EXPECT_FALSE(streamed) << simulator->control("GET", "/control/requests").body << "\n" << ProgramOutput();
    EXPECT_TRUE(WaitForStatus(
        client, next, [](const ProgramStatus& s) { return s.state != "syncing"; }, 30s))
        << ProgramOutput();
    const auto plate = probe.LookUntil([&](const walk::ItemTree& t) { return !PlateShows(t, name); }, 30s);
    EXPECT_TRUE(plate.has_value()) << "the window still shows " << name << "\n" << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(Bridges, AreaGoneOnReturnProgramTest,
                         ::testing::Values(BridgeAreas{"TwoAreas", "two-free-areas.json"},
                                           BridgeAreas{"OneArea", "one-area.json"}),
                         [](const ::testing::TestParamInfo<BridgeAreas>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::test

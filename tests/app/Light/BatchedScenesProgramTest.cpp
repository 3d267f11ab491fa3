// The running program while a bridge announces many new scenes at once, as a bridge does when an
// application creates them (one event-stream message carries what changed in one moment): Video
// keeps syncing, the program does not crash, and the scenes reach its model. The area is linked to
// the zone the scenes belong to, so the program counts that zone's scenes for its analytics
// ("scenes_count"), which the analytics peer receives with the end of the session.

#include "common/app/BridgeSceneEvents.h"
#include "common/app/ProgramAnalyticsPeer.h"
#include "common/program/ProgramRigTest.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// The "scenes_count" the program reported with the end of the session; -1 when none came.
long long ScenesCountAtTheEnd(const corvane::peer::OnlinePeer& peer)
{
    const auto stops = AnalyticsEventsOfType(peer, "syncing_stop");
    if (stops.empty() || !stops.back().HasMember("user_properties") || !stops.back()["user_properties"].IsObject()) {
        return -1;
    }
    const auto& properties = stops.back()["user_properties"];
    return properties.HasMember("scenes_count") && properties["scenes_count"].IsInt64()
               ? properties["scenes_count"].GetInt64()
               : -1;
}

class BatchedScenesProgramTest : public ProgramWithoutBusesTest {
protected:
    bool RunsUnderThreadSanitizer() const override { return true; }

    // The area linked to the fixture's zone, whose scenes the program then keeps count of.
    void EditConfiguration(rapidjson::Document& config) override
    {
        ids = IdsOf(SimulatorControl("GET", "/control/state").body);
        ASSERT_TRUE(ids.has_value());
        LinkAreaToZone(config, *ids);
    }

    bool Push(const std::string& message) { return SimulatorControl("POST", "/control/events", message).status == 200; }

    bool CrashReported() const
    {
        std::error_code error;
        return std::filesystem::exists(DataFolder() + "/crashes/pending", error) &&
               !std::filesystem::is_empty(DataFolder() + "/crashes/pending", error);
    }

    std::optional<SimulatorIds> ids;
};

TEST_F(BatchedScenesProgramTest, VideoKeepsSyncingWhileTheBridgeAnnouncesScenesInBatches)
{
    const auto analytics = StartAnalyticsPeer(*this);
    ASSERT_TRUE(analytics);
    ASSERT_TRUE(StartProgram()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    ASSERT_TRUE(ids.has_value());

    constexpr int kMessages = 40, kPerMessage = 10, kLarge = 500;
    for (int message = 0; message < kMessages; ++message) {
        ASSERT_TRUE(Push(AddScenesMessage(*ids, message * kPerMessage, kPerMessage))) << ProgramOutput();
        std::this_thread::sleep_for(200ms);  // the bridge's pace, not a wait for the program
    }
    ASSERT_TRUE(Push(AddScenesMessage(*ids, kMessages * kPerMessage, kLarge))) << ProgramOutput();

    // The program applies the bridge's messages in order: once it reports the renaming of the area
    // that follows them, it has taken in every scene before it.
    const size_t groupReports = OccurrencesOf(ProgramLog(), "ID_GROUPLIST_UPDATED");
    ASSERT_TRUE(Push(R"([{"type":"update","data":[{"id":")" + ids->area +
                     R"(","type":"entertainment_configuration","metadata":{"name":"TV area"}}]}])"));
    EXPECT_TRUE(WaitUntil([&] { return OccurrencesOf(ProgramLog(), "ID_GROUPLIST_UPDATED") > groupReports; }, 60s))
        << ProgramOutput();
    simulator->control("DELETE", "/control/frames");
    EXPECT_TRUE(FramesArrive(20s)) << "no frames after the announcements\n" << ProgramOutput();
    EXPECT_TRUE(program.Running()) << ProgramOutput();
    EXPECT_FALSE(CrashReported()) << ProgramOutput();
    const auto ended = WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state != "syncing"; }, 1s);
    EXPECT_FALSE(ended.has_value()) << "the session ended: " << (ended ? ended->state : "") << ProgramOutput();

    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();
    const long long all = 1 + kMessages * kPerMessage + kLarge;  // the fixture's scene and the new ones
    EXPECT_TRUE(WaitUntil([&] { return ScenesCountAtTheEnd(*analytics) == all; }, 60s))
        << "the program counted " << ScenesCountAtTheEnd(*analytics) << " scenes of the zone, not " << all << "\n"
        << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
}  // namespace corvane::test

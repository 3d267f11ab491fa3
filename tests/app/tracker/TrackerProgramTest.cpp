// The process tracker at work in the running program: build/bin/Corvane against the bridge
// simulator (see ProgramRig), with test-window programs standing in for games.

#include "app/common/ProgramRig.h"
#include "app/online/OnlinePeerFixture.h"
#include "app/tracker/GameWindow.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace corvane::test;

// One tracked game entry of the configuration.
rapidjson::Value TrackedGame(const std::string& path, bool enabled, rapidjson::Document::AllocatorType& allocator) {
    rapidjson::Value game(rapidjson::kObjectType);
    game.AddMember("Path", rapidjson::Value(path.c_str(), allocator), allocator);
    game.AddMember("SandboxTarget", "", allocator);
    game.AddMember("SandboxName", "", allocator);
    game.AddMember("Preset", 1, allocator);
    game.AddMember("GamePreset", "Games Default", allocator);
    game.AddMember("AudioEnabled", false, allocator);
    game.AddMember("Enabled", enabled, allocator);
    game.AddMember("GameTitle", "", allocator);
    game.AddMember("EntertainmentArea", "", allocator);
    game.AddMember("AIDetectGameEventsEnabled", false, allocator);
    game.AddMember("AISelectedAdapter", 0, allocator);
    game.AddMember("AIEffectIntensity", 0, allocator);
    return game;
}

class TrackerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
    }

    // Starts the program with the configuration changed by `configure` and waits until it is
    // connected to the bridge (its tracker is running by then: the scan starts when the program
    // has initialised, before the remote control listens).
    void StartProgram(const std::function<void(rapidjson::Document&)>& configure,
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
        ProgramRig::Options options;
        options.configure = configure;
        options.environment = std::move(environment);
        std::string error;
        ASSERT_TRUE(rig.Start(options, error)) << error;
        ASSERT_TRUE(rig.Connect(client)) << rig.Output();
        ASSERT_TRUE(rig.WaitForStatus(client, next, IsIdle)) << rig.Output();
    }

    // The tracked, enabled game at `path`.
    void StartProgramTracking(const std::string& path) {
        StartProgram([path](rapidjson::Document& config) {
            auto& games = config["App"]["TrackingGames"];
            games.SetArray();
            games.PushBack(TrackedGame(path, true, config.GetAllocator()), config.GetAllocator());
        });
    }

    // The time until the program reports a status that satisfies `wanted` (at most `timeout`).
    std::optional<std::chrono::milliseconds> TimeUntil(const std::function<bool(const ProgramStatus&)>& wanted,
                                                       std::chrono::milliseconds timeout) {
        const auto start = std::chrono::steady_clock::now();
        if (!rig.WaitForStatus(client, next, wanted, timeout)) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // No status satisfying `unwanted` arrives for `period`.
    bool NoStatusFor(const std::function<bool(const ProgramStatus&)>& unwanted, std::chrono::milliseconds period) {
        return !rig.WaitForStatus(client, next, unwanted, period);
    }

    ProgramRig rig;
    ControlClient client;
    size_t next = 0;
};

TEST_F(TrackerProgramTest, GameInFrontStartsGamesSyncAndAnotherProgramInFrontStopsOnlyThatSession) {
    const std::string gamePath = rig.scratch / "games/spacegame";
    ASSERT_NO_FATAL_FAILURE(StartProgramTracking(gamePath));
    ASSERT_FALSE(rig.SimulatorReceivesFrames());

    GameWindow game(gamePath, "Space Game", true);
    ASSERT_TRUE(game.started) << game.process.output();
    // The scan runs every 5 seconds: the game's sync is on within one scan and the start.
    const auto started = TimeUntil([](const ProgramStatus& s) { return IsSyncing(s) && s.mode == "games"; }, 30s);
    ASSERT_TRUE(started) << rig.Output();
    EXPECT_LE(started->count(), 6000);
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return rig.SimulatorReceivesFrames(); }, 30s))
        << rig.simulator->control("GET", "/control/state").body;

    // Another program comes forward: the tracker's session ends at the next scan.
    GameWindow editor(rig.scratch / "tools/editor", "Notes", true);
    ASSERT_TRUE(editor.started) << editor.process.output();
    ASSERT_TRUE(TimeUntil(IsIdle, 15s)) << rig.Output();

    // A session the user started is never the tracker's to stop, whichever program is in front.
    // (Started once the area has been let go: a start during the release is ended by it.)
    TestQt::RunEventsUntil([] { return false; }, 2s);
    client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
    ASSERT_TRUE(TimeUntil(IsSyncing, 30s)) << rig.Output();
    EXPECT_TRUE(NoStatusFor(IsIdle, 11s)) << rig.Output();
    GameWindow gameAgain(rig.scratch / "games/spacegame", "Space Game", true);
    ASSERT_TRUE(gameAgain.started);
    EXPECT_TRUE(NoStatusFor(IsIdle, 11s)) << rig.Output();
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(TimeUntil(IsIdle, 30s)) << rig.Output();
    EXPECT_EQ(rig.Stop(), 0) << rig.Output();
}

TEST_F(TrackerProgramTest, ClosingTheGameStopsItsSession) {
    const std::string gamePath = rig.scratch / "games/racer";
    ASSERT_NO_FATAL_FAILURE(StartProgramTracking(gamePath));
    GameWindow game(gamePath, "Racer", true);
    ASSERT_TRUE(game.started) << game.process.output();
    ASSERT_TRUE(TimeUntil([](const ProgramStatus& s) { return IsSyncing(s) && s.mode == "games"; }, 30s))
        << rig.Output();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return rig.SimulatorReceivesFrames(); }, 30s));

    game.Close();
    ASSERT_TRUE(TimeUntil(IsIdle, 15s)) << rig.Output();
    // The area is released: no more frames reach the simulator.
    TestQt::RunEventsUntil([] { return false; }, 1s);
    rig.ClearSimulatorFrames();
    TestQt::RunEventsUntil([] { return false; }, 2s);
    EXPECT_FALSE(rig.SimulatorReceivesFrames());
    EXPECT_EQ(rig.Stop(), 0) << rig.Output();
}

// A Games session dominated by an untracked program ends: with automatic adding on, that program
// becomes a tracked game (disabled), which the analytics peer hears of. The scan is sped up
// (CORVANE_TRACKER_SCAN_MS): each scan still counts as 5 seconds in front, so the 5 minutes a
// candidate needs pass in a few seconds.
TEST_F(TrackerProgramTest, ProgramThatDominatedAGamesSessionIsAddedAndReported) {
    const std::string pki = corvane::test::OnlinePkiDir();
    ASSERT_FALSE(pki.empty());
    corvane::peer::OnlinePeer::Options peerOptions;
    peerOptions.certificateFile = pki + "/leaf-localhost.pem";
    peerOptions.privateKeyFile = pki + "/leaf-localhost.key";
    std::unique_ptr<corvane::peer::OnlinePeer> peer;

    ProgramRig::Options options;
    std::string error;
    // The peer listens inside the rig's network namespace, so it starts once the rig has entered it:
    // the program is started by hand below.
    ASSERT_TRUE(rig.networkNamespace.valid());
    {
        corvane::test::NetworkNamespace::Entered inside(rig.networkNamespace);
        ASSERT_TRUE(inside.ok());
        ASSERT_TRUE(rig.networkNamespace.setLinkUp("lo", true));
        peer = std::make_unique<corvane::peer::OnlinePeer>(peerOptions);
    }
    ASSERT_NO_FATAL_FAILURE(StartProgram(
        [](rapidjson::Document& config) {
            config["App"]["AutoAddGamesToSync"].SetBool(true);
            config["Core"]["AppMode"]["Default"].SetString("Games", config.GetAllocator());
        },
        {{"CORVANE_TRACKER_SCAN_MS", "50"},
         {"CORVANE_ANALYTICS_HOST", "localhost:" + std::to_string(peer->HttpsPort())},
         {"CORVANE_ANALYTICS_ROOTS", pki + "/root-p256.pem"},
         {"CORVANE_ANALYTICS_API_KEY", "0123456789abcdef0123456789abcdef"}}));

    const std::string programPath = rig.scratch / "games/untracked-quest";
    GameWindow program(programPath, "Untracked Quest", true);
    ASSERT_TRUE(program.started) << program.process.output();
    client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
    ASSERT_TRUE(TimeUntil(IsSyncing, 30s)) << rig.Output();
    // More than 60 scans (5 minutes in front): 1 s at 50 ms, and room for a loaded machine, whose
    // busy GUI thread runs the scan timer late.
    TestQt::RunEventsUntil([] { return false; }, 20s);
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(TimeUntil(IsIdle, 30s)) << rig.Output();

    // Added once, disabled, with the program's path.
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            const auto config = rig.SavedConfiguration();
            return config.IsObject() && config["App"]["TrackingGames"].Size() == 1;
        },
        10s))
        << rig.Output();
    const auto config = rig.SavedConfiguration();
    const auto& added = config["App"]["TrackingGames"][0];
    EXPECT_EQ(std::string(added["Path"].GetString()), programPath);
    EXPECT_FALSE(added["Enabled"].GetBool());

    // "gameprefs_list_changed" with the method "auto" and the list's new length.
    std::string reported;
    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] {
            for (const auto& body : peer->AnalyticsBodies(false)) {
                if (body.find("\"gameprefs_list_changed\"") != std::string::npos) reported = body;
            }
            return !reported.empty();
        },
        20s))
        << rig.Output();
    EXPECT_NE(reported.find("\"add_method\":\"auto\""), std::string::npos) << reported;
    EXPECT_NE(reported.find("\"gameprefs_num_list\":1"), std::string::npos) << reported;
    EXPECT_EQ(rig.Stop(), 0) << rig.Output();
}

}  // namespace

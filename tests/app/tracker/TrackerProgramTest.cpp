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

bool IsSyncing(const ProgramStatus& status) { return status.state == "syncing"; }
bool IsIdle(const ProgramStatus& status) { return status.state == "bridge_connected"; }

class TrackerProgramTest : public ProgramRigTest {
protected:
    bool RunsUnderThreadSanitizer() const override { return true; }

    void EditConfiguration(rapidjson::Document& config) override {
        if (configure) configure(config);
    }

    // Starts the program with the configuration changed by `configure` and waits until it is
    // connected to the bridge (its tracker is running by then: the scan starts when the program
    // has initialised, before the remote control listens).
    void StartTheProgram(std::function<void(rapidjson::Document&)> edit) {
        configure = std::move(edit);
        ASSERT_TRUE(StartProgram());
        ASSERT_TRUE(Connect(client)) << ProgramOutput();
        ASSERT_TRUE(WaitForStatus(client, next, IsIdle)) << ProgramOutput();
    }

    // The tracked, enabled game at `path`.
    void StartProgramTracking(const std::string& path) {
        StartTheProgram([path](rapidjson::Document& config) {
            auto& games = config["App"]["TrackingGames"];
            games.SetArray();
            games.PushBack(TrackedGame(path, true, config.GetAllocator()), config.GetAllocator());
        });
    }

    // The time until the program reports a status that satisfies `wanted` (at most `timeout`).
    std::optional<std::chrono::milliseconds> TimeUntil(const std::function<bool(const ProgramStatus&)>& wanted,
                                                       std::chrono::milliseconds timeout) {
        const auto start = std::chrono::steady_clock::now();
        if (!WaitForStatus(client, next, wanted, timeout)) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // No status satisfying `unwanted` arrives for `period`.
    bool NoStatusFor(const std::function<bool(const ProgramStatus&)>& unwanted, std::chrono::milliseconds period) {
        return !WaitForStatus(client, next, unwanted, period);
    }

    // The configuration file as the program last saved it.
    rapidjson::Document SavedConfiguration() const {
        rapidjson::Document config;
        config.Parse(ScratchFolder::read(scratch / "data/Corvane/config.json").c_str());
        return config;
    }

    std::function<void(rapidjson::Document&)> configure;
    RemoteClient client;
    size_t next = 0;
};

TEST_F(TrackerProgramTest, GameInFrontStartsGamesSyncAndAnotherProgramInFrontStopsOnlyThatSession) {
    const std::string gamePath = scratch / "games/spacegame";
    ASSERT_NO_FATAL_FAILURE(StartProgramTracking(gamePath));
    ASSERT_FALSE(FramesArrive(0ms));

    GameWindow game(gamePath, "Space Game", true);
    ASSERT_TRUE(game.started) << game.process.output();
    // The scan runs every 5 seconds: the game's sync is on within one scan and the start (about 5-6 s on
    // a quiet machine). The bound leaves a loaded machine the next scan; it still fails a tracker that
    // does not scan on its own.
    const auto started = TimeUntil([](const ProgramStatus& s) { return IsSyncing(s) && s.mode == "games"; }, 30s);
    ASSERT_TRUE(started) << ProgramOutput();
    EXPECT_LE(started->count(), 11000);
    EXPECT_TRUE(FramesArrive()) << simulator->control("GET", "/control/state").body;

    // Another program comes forward: the tracker's session ends at the next scan.
    GameWindow editor(scratch / "tools/editor", "Notes", true);
    ASSERT_TRUE(editor.started) << editor.process.output();
    ASSERT_TRUE(TimeUntil(IsIdle, 15s)) << ProgramOutput();

    // A session the user started is never the tracker's to stop, whichever program is in front.
    // (Started once the area has been let go: a start during the release is ended by it.)
    TestQt::RunEventsUntil([] { return false; }, 2s);
    client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
    ASSERT_TRUE(TimeUntil(IsSyncing, 30s)) << ProgramOutput();
    EXPECT_TRUE(NoStatusFor(IsIdle, 11s)) << ProgramOutput();
    GameWindow gameAgain(scratch / "games/spacegame", "Space Game", true);
    ASSERT_TRUE(gameAgain.started);
    EXPECT_TRUE(NoStatusFor(IsIdle, 11s)) << ProgramOutput();
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(TimeUntil(IsIdle, 30s)) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(TrackerProgramTest, ClosingTheGameStopsItsSession) {
    const std::string gamePath = scratch / "games/racer";
    ASSERT_NO_FATAL_FAILURE(StartProgramTracking(gamePath));
    GameWindow game(gamePath, "Racer", true);
    ASSERT_TRUE(game.started) << game.process.output();
    ASSERT_TRUE(TimeUntil([](const ProgramStatus& s) { return IsSyncing(s) && s.mode == "games"; }, 30s))
        << ProgramOutput();
    ASSERT_TRUE(FramesArrive());

    game.Close();
    ASSERT_TRUE(TimeUntil(IsIdle, 15s)) << ProgramOutput();
    // The area is released: no more frames reach the simulator.
    TestQt::RunEventsUntil([] { return false; }, 1s);
    simulator->control("DELETE", "/control/frames");
    EXPECT_FALSE(FramesArrive(2s));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// A Games session dominated by an untracked program ends: with automatic adding on, that program
// becomes a tracked game (disabled), which the analytics peer hears of. The scan is sped up
// (CORVANE_TRACKER_SCAN_MS): each scan still counts as 5 seconds in front, so the 5 minutes a
// candidate needs pass in a few seconds.
TEST_F(TrackerProgramTest, ProgramThatDominatedAGamesSessionIsAddedAndReported) {
    const std::string pki = OnlinePkiDir();
    ASSERT_FALSE(pki.empty());
    corvane::peer::OnlinePeer::Options peerOptions;
    peerOptions.certificateFile = pki + "/leaf-localhost.pem";
    peerOptions.privateKeyFile = pki + "/leaf-localhost.key";
    // Inside the test's network namespace, as the program is.
    corvane::peer::OnlinePeer peer(peerOptions);
    SetEnv("CORVANE_TRACKER_SCAN_MS", "50");
    SetEnv("CORVANE_ANALYTICS_HOST", "localhost:" + std::to_string(peer.HttpsPort()));
    SetEnv("CORVANE_ANALYTICS_ROOTS", pki + "/root-p256.pem");
    SetEnv("CORVANE_ANALYTICS_API_KEY", "0123456789abcdef0123456789abcdef");
    ASSERT_NO_FATAL_FAILURE(StartTheProgram([](rapidjson::Document& config) {
        config["App"]["AutoAddGamesToSync"].SetBool(true);
        config["Core"]["AppMode"]["Default"].SetString("Games", config.GetAllocator());
    }));

    const std::string programPath = scratch / "games/untracked-quest";
    GameWindow quest(programPath, "Untracked Quest", true);
    ASSERT_TRUE(quest.started) << quest.process.output();
    client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
    ASSERT_TRUE(TimeUntil(IsSyncing, 30s)) << ProgramOutput();
    // More than 60 scans (5 minutes in front): 1 s at 50 ms, and room for a loaded machine, whose
    // busy GUI thread runs the scan timer late.
    TestQt::RunEventsUntil([] { return false; }, 20s);
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(TimeUntil(IsIdle, 30s)) << ProgramOutput();

    // Added once, disabled, with the program's path.
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            const auto config = SavedConfiguration();
            return config.IsObject() && config["App"]["TrackingGames"].Size() == 1;
        },
        10s))
        << ProgramOutput();
    const auto config = SavedConfiguration();
    const auto& added = config["App"]["TrackingGames"][0];
    EXPECT_EQ(std::string(added["Path"].GetString()), programPath);
    EXPECT_FALSE(added["Enabled"].GetBool());

    // "gameprefs_list_changed" with the method "auto" and the list's new length.
    std::string reported;
    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] {
            for (const auto& body : peer.AnalyticsBodies(false)) {
                if (body.find("\"gameprefs_list_changed\"") != std::string::npos) reported = body;
            }
            return !reported.empty();
        },
        20s))
        << ProgramOutput();
    EXPECT_NE(reported.find("\"add_method\":\"auto\""), std::string::npos) << reported;
    EXPECT_NE(reported.find("\"gameprefs_num_list\":1"), std::string::npos) << reported;
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace

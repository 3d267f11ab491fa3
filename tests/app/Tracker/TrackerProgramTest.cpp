// The process tracker at work in the running program: build/bin/Corvane against the bridge
// simulator (see ProgramRig), with test-window programs standing in for games, and the user's
// clicks on its Game preferences screen.

#include "common/app/ProgramAnalyticsPeer.h"
#include "GameWindow.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <QImage>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The main window's width while it shows no settings.
constexpr int kWidthWithoutSettings = 472;

// The green of a switch that is on (the track's colour, drawn opaque).
bool IsSwitchOnGreen(QRgb pixel) {
    constexpr int kTolerance = 10;
    return std::abs(qRed(pixel) - 0x7b) <= kTolerance && std::abs(qGreen(pixel) - 0xcc) <= kTolerance &&
           std::abs(qBlue(pixel) - 0x00) <= kTolerance;
}

// Whether the square of `side` pixels with its top left corner at (x, y) is all switch green. Only
// the track of a switch that is on has such a square: texts in that green are thinner.
bool IsSwitchOnGreenSquare(const QImage& screen, int x, int y, int side) {
    if (x + side > screen.width() || y + side > screen.height()) return false;
    for (int dy = 0; dy < side; ++dy) {
        for (int dx = 0; dx < side; ++dx) {
            if (!IsSwitchOnGreen(screen.pixel(x + dx, y + dy))) return false;
        }
    }
    return true;
}

// The switches that are on in the part of the window right of `fromX`, one point inside each.
std::vector<PointInWindow> SwitchesOnIn(const QImage& screen, const WindowGeometry& window, int fromX) {
    constexpr int kSquare = 8;
    constexpr int kSwitchWidth = 51;
    constexpr int kSwitchHeight = 32;
    std::vector<PointInWindow> found;
    for (int y = 0; y < window.height; ++y) {
        for (int x = fromX; x < window.width; ++x) {
            const bool partOfOneFound = std::any_of(found.begin(), found.end(), [&](const PointInWindow& at) {
                return std::abs(at.x - x) < kSwitchWidth && std::abs(at.y - y) < kSwitchHeight;
            });
            if (!partOfOneFound && IsSwitchOnGreenSquare(screen, window.x + x, window.y + y, kSquare)) {
                found.push_back({x + kSquare / 2, y + kSquare / 2});
            }
        }
    }
    return found;
}

class TrackerProgramTest : public ProgramRigTest {
protected:
    bool RunsUnderThreadSanitizer() const override { return true; }

    void EditConfiguration(rapidjson::Document& config) override {
        if (configure) configure(config);
    }

    // Starts the program with the configuration changed by `configure` and waits until it is
    // connected to the bridge (its tracker is running by then: the scan starts when the program
    // has initialised, before the remote control listens).
    void StartTheProgram(std::function<void(rapidjson::Document&)> edit, const Command& command = {}) {
        configure = std::move(edit);
        ASSERT_TRUE(StartProgram(command));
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

    // Whether the program holds an entertainment area of the bridge (streams to it).
    bool AreaHeld() const {
        return SimulatorControl("GET", "/control/state").body.find("\"active\":true") != std::string::npos;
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

    // The switches that are on in the shown settings screen, right of where the main screen ends.
    // Only a settings screen draws there: the window widens for the settings before it has drawn
    // them, and meanwhile the picture still shows the main screen with its area's switch.
    std::vector<PointInWindow> ShownSwitchesOn() {
        const std::string window = MainWindow();
        return window.empty() ? std::vector<PointInWindow>{}
                              : SwitchesOnIn(Screen(), GeometryOf(window), kWidthWithoutSettings);
    }

    // The switches that are on once the shown settings screen stands still: a screen slides in
    // from the left the first time it shows, so two pictures apart in time must agree.
    std::vector<PointInWindow> SettledSwitchesOn() {
        const std::vector<PointInWindow> before = ShownSwitchesOn();
        TestQt::RunEventsUntil([] { return false; }, 500ms);
        const std::vector<PointInWindow> after = ShownSwitchesOn();
        return before == after ? after : std::vector<PointInWindow>{};
    }

    // The tracked game's "Enabled" as the program last saved it (nothing while it has no game).
    std::optional<bool> SavedGameEnabled() const {
        const auto config = SavedConfiguration();
        if (!config.IsObject() || !config.HasMember("App") || !config["App"].IsObject() ||
            !config["App"].HasMember("TrackingGames")) {
            return std::nullopt;
        }
        const auto& games = config["App"]["TrackingGames"];
        if (!games.IsArray() || games.Size() != 1 || !games[0].HasMember("Enabled") || !games[0]["Enabled"].IsBool()) {
            return std::nullopt;
        }
        return games[0]["Enabled"].GetBool();
    }

    // The "gameprefs_num_autostart" of every "gameprefs_autostart_changed" the peer accepted,
    // oldest first; -1 for an event without it, or with event properties, which this event has none of.
    std::vector<int64_t> AutoStartChangesReported() const {
        std::vector<int64_t> counts;
        for (const auto& event : AnalyticsEventsOfType(*analyticsPeer, "gameprefs_autostart_changed")) {
            const bool noEventProperties = !event.HasMember("event_properties") ||
                                           (event["event_properties"].IsObject() && event["event_properties"].ObjectEmpty());
            const bool counted = event.HasMember("user_properties") && event["user_properties"].IsObject() &&
                                 event["user_properties"].HasMember("gameprefs_num_autostart") &&
                                 event["user_properties"]["gameprefs_num_autostart"].IsInt64();
            counts.push_back(noEventProperties && counted ? event["user_properties"]["gameprefs_num_autostart"].GetInt64()
                                                          : -1);
        }
        return counts;
    }

    std::unique_ptr<corvane::peer::OnlinePeer> analyticsPeer;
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
    ASSERT_TRUE(WaitUntil([&] { return !AreaHeld(); }, 15s)) << "the area was not let go\n" << ProgramOutput();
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
    ASSERT_TRUE(WaitUntil([&] { return !AreaHeld(); }, 15s)) << "the area was not released\n" << ProgramOutput();
    simulator->control("DELETE", "/control/frames");
    EXPECT_FALSE(FramesArrive(2s));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// A Games session dominated by an untracked program ends: with automatic adding on, that program
// becomes a tracked game (disabled), which the analytics peer hears of. The scan is sped up
// (CORVANE_TRACKER_SCAN_MS): each scan still counts as 5 seconds in front, so the 5 minutes a
// candidate needs pass in a few seconds.
TEST_F(TrackerProgramTest, ProgramThatDominatedAGamesSessionIsAddedAndReported) {
    analyticsPeer = StartAnalyticsPeer(*this);
    ASSERT_TRUE(analyticsPeer);
    SetEnv("CORVANE_TRACKER_SCAN_MS", "50");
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
            for (const auto& body : analyticsPeer->AnalyticsBodies(false)) {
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

// The user turns the tracked game's auto start off and on again with its switch on the Game
// preferences screen: the program saves each state and reports each change to the analytics peer
// with the number of games that now start sync automatically.
TEST_F(TrackerProgramTest, SwitchingAGamesAutoStartOnTheGamePreferencesScreenIsSavedAndReported) {
    analyticsPeer = StartAnalyticsPeer(*this);
    ASSERT_TRUE(analyticsPeer);
    const std::string gamePath = scratch / "games/spacegame";
    ASSERT_NO_FATAL_FAILURE(StartTheProgram([gamePath](rapidjson::Document& config) {
        auto& allocator = config.GetAllocator();
        auto& games = config["App"]["TrackingGames"];
        games.SetArray();
        games.PushBack(TrackedGame(gamePath, true, allocator), allocator);
        // No other switch of the screen is on, and the start-up suggestion (answered before) does
        // not move the game's card when the number of games with auto start changes.
        config["App"]["AutoAddGamesToSync"].SetBool(false);
        config["App"]["AutoStartCorvaneSuggestion"].SetBool(false);
    }));
    ASSERT_TRUE(WaitForMainInitialisation()) << ProgramOutput();

    // Settings (the window widens for them), then Game preferences in the settings' list. The
    // window may still be busy drawing itself for the first time: the clicks are repeated.
    constexpr PointInWindow kSettingsButton{365, 63};
    constexpr PointInWindow kGamePreferencesEntry{167, 622};
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            return ClickInMainWindow(kSettingsButton) &&
                   TestQt::RunEventsUntil([&] { return GeometryOf(MainWindow()).width > kWidthWithoutSettings; }, 2s);
        },
        30s))
        << "the settings did not open\n" << ProgramOutput();
    std::vector<PointInWindow> switchesOn;
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            return ClickInMainWindow(kGamePreferencesEntry) &&
                   TestQt::RunEventsUntil([&] { return !(switchesOn = SettledSwitchesOn()).empty(); }, 5s);
        },
        30s))
        << "no switch that is on showed on the Game preferences screen";
    // The game's auto start, the only switch that is on.
    ASSERT_EQ(switchesOn.size(), 1u);
    const PointInWindow autoStart = switchesOn.front();

    ASSERT_TRUE(ClickInMainWindow(autoStart));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return SavedGameEnabled() == false; }, 10s)) << ProgramOutput();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return ShownSwitchesOn().empty(); }, 5s)) << "the switch still shows on";
    std::vector<int64_t> reported;
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !(reported = AutoStartChangesReported()).empty(); }, 30s))
        << ProgramOutput();
    EXPECT_EQ(reported, std::vector<int64_t>{0});

    ASSERT_TRUE(ClickInMainWindow(autoStart));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return SavedGameEnabled() == true; }, 10s)) << ProgramOutput();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return ShownSwitchesOn().size() == 1; }, 5s)) << "the switch shows off";
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return (reported = AutoStartChangesReported()).size() >= 2; }, 30s))
        << ProgramOutput();
    EXPECT_EQ(reported, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace

namespace {

bool IsWhite(QRgb pixel) { return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240; }
bool IsBlack(QRgb pixel) { return qRed(pixel) < 8 && qGreen(pixel) < 8 && qBlue(pixel) < 8; }

// Points of the window (1004 by 720 with the settings open): the settings button, the Game
// preferences entry, its "Add a game" button (a white pill), and on the panel (black, centred):
// a black spot right of the heading, the running-programs list, its first row, "Select in browser",
// and "Add game", white once a program or file is chosen.
constexpr PointInWindow kSettingsButton{365, 63};
constexpr PointInWindow kGamePreferencesEntry{167, 622};
constexpr PointInWindow kAddAGameButton{420, 297};
constexpr PointInWindow kAddAGameButtonEdge{372, 297};
constexpr PointInWindow kPanelSpot{700, 420};
constexpr PointInWindow kProgramList{562, 288};
constexpr PointInWindow kFirstProgramRow{562, 327};
constexpr PointInWindow kFirstProgramRowEnd{670, 318};
constexpr PointInWindow kSelectInBrowserButton{525, 361};
constexpr PointInWindow kAddGameButton{727, 506};
constexpr PointInWindow kAddGameButtonEdge{673, 506};
// The file dialog over the panel: a spot of its white title bar where the panel is black, and the
// first row of its file list.
constexpr PointInWindow kFileDialogTitleSpot{727, 196};
constexpr PointInWindow kFileDialogFirstRow{500, 270};

// The same program on a desktop with a window manager, where the user clicks through the window.
class TrackerProgramOnADesktopTest : public TrackerProgramTest {
protected:
    TrackerProgramOnADesktopTest() { options.windowManager = true; }
    // The panel's blur and animations take the sanitizer's program far past the test's time.
    bool RunsUnderThreadSanitizer() const override { return false; }

    // Starts the program (the build's unless `command` names another) with no game and waits until
    // its windows are loaded.
    void StartWithoutGames(const Command& command = {}) {
        ASSERT_NO_FATAL_FAILURE(StartTheProgram(
            [](rapidjson::Document& config) {
                config["App"]["TrackingGames"].SetArray();
                config["App"]["AutoAddGamesToSync"].SetBool(false);
                config["App"]["AutoStartCorvaneSuggestion"].SetBool(false);
            },
            command));
        ASSERT_TRUE(WaitForMainInitialisation()) << ProgramOutput();
    }

    // Settings, Game preferences, then "Add a game": the panel is open.
    void OpenTheAddAGamePanel() {
        ASSERT_TRUE(ClickUntil(kSettingsButton, [&] { return GeometryOf(MainWindow()).width > kWidthWithoutSettings; }))
            << "the settings did not open\n" << ProgramOutput();
        ASSERT_TRUE(ClickUntil(kGamePreferencesEntry, [&] { return IsWhite(PixelInMainWindow(kAddAGameButtonEdge)); }))
            << "no Add a game button on the Game preferences screen";
        ASSERT_FALSE(IsBlack(PixelInMainWindow(kPanelSpot)));
        ASSERT_TRUE(ClickUntil(kAddAGameButton, [&] { return IsBlack(PixelInMainWindow(kPanelSpot)); }))
            << "the Add a game panel did not open";
        EXPECT_FALSE(IsWhite(PixelInMainWindow(kAddGameButtonEdge))) << "Add game is enabled before a game is chosen";
    }

    // The path of the one game the program saved (none when it saved no single game in time).
    std::optional<std::string> SavedGamePath() {
        std::optional<std::string> path;
        TestQt::RunEventsUntil(
            [&] {
                const auto config = SavedConfiguration();
                if (!config.IsObject() || config["App"]["TrackingGames"].Size() != 1) return false;
                path = config["App"]["TrackingGames"][0]["Path"].GetString();
                return true;
            },
            10s);
        return path;
    }

    // The "add_method" of the one "gameprefs_list_changed" the peer accepted (empty when there is
    // not exactly one).
    std::string ReportedAddMethod() {
        std::vector<rapidjson::Document> reported;
        TestQt::RunEventsUntil(
            [&] { return !(reported = AnalyticsEventsOfType(*analyticsPeer, "gameprefs_list_changed")).empty(); }, 30s);
        if (reported.size() != 1 || !reported[0].HasMember("event_properties") ||
            !reported[0]["event_properties"].IsObject() || !reported[0]["event_properties"].HasMember("add_method") ||
            !reported[0]["event_properties"]["add_method"].IsString()) {
            return {};
        }
        return reported[0]["event_properties"]["add_method"].GetString();
    }
};

// The user adds a running program as a game through the "Add a game" panel: Game preferences, "Add a
// game", the running-programs list, the program's row, "Add game". The game is saved with its path,
// and the analytics peer hears that the list grew by the process-list method.
TEST_F(TrackerProgramOnADesktopTest, GameChosenFromTheRunningProgramsIsAddedSavedAndReported) {
    analyticsPeer = StartAnalyticsPeer(*this);
    ASSERT_TRUE(analyticsPeer);
    const std::string gamePath = scratch / "games/spacegame";
    GameWindow game(gamePath, "Space Game", false);
    ASSERT_TRUE(game.started) << game.process.output();
    ASSERT_NO_FATAL_FAILURE(StartWithoutGames());
    ASSERT_NO_FATAL_FAILURE(OpenTheAddAGamePanel());

    // The list reads the running programs anew each time it opens; a click on a row that is not
    // there yet closes it, so the user opens it again.
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            if (!ClickInMainWindow(kProgramList) ||
                !TestQt::RunEventsUntil([&] { return !IsBlack(PixelInMainWindow(kFirstProgramRowEnd)); }, 3s)) {
                return false;
            }
            TestQt::RunEventsUntil([] { return false; }, 1s);
            return ClickInMainWindow(kFirstProgramRow) &&
                   TestQt::RunEventsUntil([&] { return IsWhite(PixelInMainWindow(kAddGameButtonEdge)); }, 3s);
        },
        60s))
        << "choosing the program in the running-programs list did not enable Add game";
    ASSERT_TRUE(ClickInMainWindow(kAddGameButton));

    ASSERT_EQ(SavedGamePath(), gamePath) << ProgramOutput();
    EXPECT_TRUE(SavedGameEnabled().value_or(false)) << "a game added by hand starts with auto start on";
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !IsBlack(PixelInMainWindow(kPanelSpot)); }, 5s))
        << "the panel stayed open";
    EXPECT_EQ(ReportedAddMethod(), "process_list") << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// The user browses for the game instead: "Select in browser" opens the file dialog in the home
// folder, where the game's file is the only entry; a double click on it chooses it, and "Add game"
// saves it and reports that it was added as an executable. The game then starts Games sync when it
// comes to the front.
TEST_F(TrackerProgramOnADesktopTest, GameChosenInTheFileDialogIsAddedSavedAndReported) {
    analyticsPeer = StartAnalyticsPeer(*this);
    ASSERT_TRUE(analyticsPeer);
    const std::string gamePath = scratch / "home/spacegame";
    std::filesystem::copy_file(std::string(CORVANE_BINARY_DIR) + "/bin/corvane-test-window", gamePath);
    ASSERT_NO_FATAL_FAILURE(StartWithoutGames());
    ASSERT_NO_FATAL_FAILURE(OpenTheAddAGamePanel());

    ASSERT_FALSE(IsWhite(PixelInMainWindow(kFileDialogTitleSpot)));
    ASSERT_TRUE(ClickUntil(kSelectInBrowserButton, [&] { return IsWhite(PixelInMainWindow(kFileDialogTitleSpot)); }))
        << "Select in browser opened no file dialog\n" << ProgramOutput();
    const WindowGeometry window = GeometryOf(MainWindow());
    ASSERT_EQ(display.run({"xdotool", "mousemove", std::to_string(window.x + kFileDialogFirstRow.x),
                           std::to_string(window.y + kFileDialogFirstRow.y), "click", "--repeat", "2", "1"}),
              0);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return IsWhite(PixelInMainWindow(kAddGameButtonEdge)); }, 10s))
        << "choosing the dialog's first entry (the home folder's only file) did not enable Add game\n"
        << ProgramOutput();
    EXPECT_FALSE(IsWhite(PixelInMainWindow(kFileDialogTitleSpot))) << "the file dialog stayed open";
    ASSERT_TRUE(ClickInMainWindow(kAddGameButton));

    const auto saved = SavedGamePath();
    ASSERT_TRUE(saved.has_value()) << ProgramOutput();
    // The dialog gives the chosen file as a URL, which the panel hands on as it is.
    EXPECT_EQ(*saved, "file://" + gamePath);
    EXPECT_EQ(ReportedAddMethod(), "executable") << ProgramOutput();

    GameWindow game(gamePath, "Space Game", true);
    ASSERT_TRUE(game.started) << game.process.output();
    EXPECT_TRUE(TimeUntil([](const ProgramStatus& s) { return IsSyncing(s) && s.mode == "games"; }, 30s))
        << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// The installed program (`cmake --install`, run with the build folder hidden) opens the same file
// dialog: the dialogs' QML modules are the system's, found from wherever the program is installed.
TEST_F(TrackerProgramOnADesktopTest, InstalledProgramOpensTheFileDialog) {
    if (::geteuid() != 0) GTEST_SKIP() << "hiding the build folder needs a mount namespace (root)";
    const std::string prefix = scratch / "prefix";
    const auto install = ChildProcess::run({CORVANE_CMAKE_COMMAND, "--install", CORVANE_BINARY_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exit_code, 0) << install.output;
    ASSERT_NO_FATAL_FAILURE(StartWithoutGames({WithTheBuildFolderHidden(), prefix + "/bin/Corvane", {}}));
    ASSERT_NO_FATAL_FAILURE(OpenTheAddAGamePanel());

    ASSERT_FALSE(IsWhite(PixelInMainWindow(kFileDialogTitleSpot)));
    EXPECT_TRUE(ClickUntil(kSelectInBrowserButton, [&] { return IsWhite(PixelInMainWindow(kFileDialogTitleSpot)); }))
        << "Select in browser opened no file dialog\n" << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace

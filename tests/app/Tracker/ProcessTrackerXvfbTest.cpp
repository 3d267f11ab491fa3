#include "Source/Config/DefaultConfiguration.h"
#include "Source/Platform/ProcessExplorer.h"
#include "Source/Tracker/GameCardDataObject.h"
#include "Source/Tracker/ProcessTracker.h"
#include "common/files/ScratchFolder.h"
#include "GameWindow.h"
#include "common/app/TrackerFakes.h"
#include "common/sim/ChildProcess.h"
#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Corvane {
namespace {

using corvane::test::GameWindow;

class ProcessTrackerOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        TestQt::EnsureCoreApplication();
        ASSERT_TRUE(display.start()) << display.serverOutput();
        exported = std::make_unique<corvane::test::XvfbDisplay::ExportedDisplay>(display);
        configuration = Config::CreateDefaultConfiguration(folder.path());
        coreAccess->explorer = std::make_shared<Util::ProcessExplorer>();
    }
    void TearDown() override { exported.reset(); }

    void Track(const std::string& path, const std::string& sandboxTarget, const std::string& sandboxName) {
        configuration->GetAppConfig().GetTrackingGames().Add(
            Config::TrackingGame(path, sandboxTarget, 1, "Games Default", true, true, sandboxName, "", "", false, 0, 0));
    }

    corvane::test::XvfbDisplay display;
    std::unique_ptr<corvane::test::XvfbDisplay::ExportedDisplay> exported;
    corvane::test::ScratchFolder folder;
    std::shared_ptr<Config::Configuration> configuration;
    std::shared_ptr<corvane::test::FakeCoreAccess> coreAccess = std::make_shared<corvane::test::FakeCoreAccess>();
    corvane::test::FakeAppControl application;
};

TEST_F(ProcessTrackerOnDisplay, TrackedGameInFrontStartsGamesSyncAndLeavingTheFrontStopsIt) {
    const std::string gamePath = folder / "games/spacegame";
    Track(gamePath, "", "");
    ProcessTracker tracker;
    tracker.Init(nullptr, &application, configuration, coreAccess);
    corvane::test::SignalRecord<GameCardDataObject*> started;
    corvane::test::SignalRecord<> stopped;
    QObject::connect(&tracker, &ProcessTracker::AutoStartSync, [&](GameCardDataObject* card) {
        ++started.count;
        started.last = card;
    });
    QObject::connect(&tracker, &ProcessTracker::AutoStopSync, [&] { ++stopped.count; });

    GameWindow game(gamePath, "Space Game", true);
    ASSERT_TRUE(game.started) << game.process.output();
    tracker.OnCheckForGamesToTrack();

    const std::vector<std::string> startCalls = {
        "SetAppMode 1", "SetPreset 1", "SelectCaptureOption Games Default / Games", "SetWithAudio 1",
        "SetStreaming 1 2 1 1"};
    EXPECT_EQ(application.calls, startCalls);
    ASSERT_EQ(started.count, 1);
    auto* card = started.last;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetRecord()->bundlePath, std::wstring(gamePath.begin(), gamePath.end()));
    EXPECT_TRUE(application.streaming);

    // Still in front: nothing more happens.
    application.calls.clear();
    tracker.OnCheckForGamesToTrack();
    EXPECT_TRUE(application.calls.empty());

    // Another program comes to the front: the sync that the tracker started ends.
    GameWindow editor(folder / "tools/editor", "Notes", true);
    ASSERT_TRUE(editor.started) << editor.process.output();
    tracker.OnCheckForGamesToTrack();
    const std::vector<std::string> stopCalls = {"SetStreaming 0 2 1 1", "SelectCaptureOption Games Default / Games"};
    EXPECT_EQ(application.calls, stopCalls);
    EXPECT_EQ(stopped.count, 1);
    EXPECT_FALSE(application.streaming);
}

TEST_F(ProcessTrackerOnDisplay, GameClosedWhileSyncingStopsTheSyncAtTheNextScan) {
    const std::string gamePath = folder / "games/racer";
    Track(gamePath, "", "");
    ProcessTracker tracker;
    tracker.Init(nullptr, &application, configuration, coreAccess);
    corvane::test::SignalRecord<> stopped;
    QObject::connect(&tracker, &ProcessTracker::AutoStopSync, [&] { ++stopped.count; });

    GameWindow game(gamePath, "Racer", true);
    ASSERT_TRUE(game.started);
    tracker.OnCheckForGamesToTrack();
    ASSERT_TRUE(application.streaming);

    game.Close();  // the active window is gone: nothing is in front
    tracker.OnCheckForGamesToTrack();
    EXPECT_EQ(stopped.count, 1);
    EXPECT_FALSE(application.streaming);
}

TEST_F(ProcessTrackerOnDisplay, JavaHostedMinecraftMatchesWhateverTheWindowTitleSays) {
    // A runtime in a versioned folder: its path holds "java" twice, the program's name is "java".
    const std::string runtime = folder / "jvm/java-17-openjdk-amd64/bin/java";
    Track("java", runtime, "Minecraft");
    ProcessTracker tracker;
    tracker.Init(nullptr, &application, configuration, coreAccess);
    corvane::test::SignalRecord<> started;
    QObject::connect(&tracker, &ProcessTracker::AutoStartSync, [&] { ++started.count; });

    GameWindow game(runtime, "Minecraft 1.20.1", true);
    ASSERT_TRUE(game.started) << game.process.output();
    tracker.OnCheckForGamesToTrack();
    EXPECT_EQ(started.count, 1);
    EXPECT_TRUE(application.streaming);
}

TEST_F(ProcessTrackerOnDisplay, UntrackedProgramInFrontStartsNothing) {
    Track(folder / "games/tracked", "", "");
    ProcessTracker tracker;
    tracker.Init(nullptr, &application, configuration, coreAccess);
    GameWindow other(folder / "games/untracked", "Other", true);
    ASSERT_TRUE(other.started);
    tracker.OnCheckForGamesToTrack();
    EXPECT_TRUE(application.calls.empty());
}

}  // namespace
}  // namespace Corvane

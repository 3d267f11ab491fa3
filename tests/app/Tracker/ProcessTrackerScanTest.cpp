#include "Source/Config/DefaultConfiguration.h"
#include "Source/Tracker/GameCardDataObject.h"
#include "Source/Tracker/ProcessDataObject.h"
#include "Source/Tracker/ProcessTracker.h"
#include "common/files/ScratchFolder.h"
#include "Source/UI/AppUtil.h"
#include "common/app/AppFakes.h"
#include "common/app/TrackerFakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace Corvane {
namespace {

Util::Process App(int64_t pid, const std::wstring& path, const std::wstring& name, const std::wstring& title = L"",
                  const std::wstring& runtime = L"") {
    Util::Process process;
    process.pid = pid;
    process.path = path;
    process.name = name;
    process.title = title;
    process.runtimePath = runtime;
    return process;
}

// Stands in for the application object, whose sync sessions the tracker follows.
class ApplicationSignals : public QObject {
    Q_OBJECT
signals:
    void StreamingChanged(Corvane::SyncReason aReason);
};

class ProcessTrackerScan : public ::testing::Test {
protected:
    void SetUp() override {
        TestQt::EnsureCoreApplication();
        configuration = Config::CreateDefaultConfiguration(folder.path());
        coreAccess->explorer = explorer;
        configuration->GetAppConfig().SetAutoStartSuggestion(false);
        configuration->GetAppConfig().SetAutoAddGamesToSync(false);
    }

    void Track(const std::string& path, bool enabled = true, const std::string& sandboxTarget = "",
               const std::string& sandboxName = "") {
        configuration->GetAppConfig().GetTrackingGames().Add(Config::TrackingGame(
            path, sandboxTarget, 2, "Games Default", false, enabled, sandboxName, "", "", false, 0, 0));
    }

    void Start() {
        tracker = std::make_unique<ProcessTracker>();
        tracker->Init(nullptr, &application, configuration, coreAccess);
        QObject::connect(tracker.get(), &ProcessTracker::AutoStartSync, [this] { application.calls.push_back("AutoStartSync"); });
        QObject::connect(tracker.get(), &ProcessTracker::AutoStopSync, [this] { application.calls.push_back("AutoStopSync"); });
    }

    // Scans `count` times with the application in front, as the 5-second timer would.
    void ScanWith(const Util::Process& front, int count = 1) {
        explorer->foreground = front;
        for (int index = 0; index < count; ++index) {
            tracker->OnCheckForGamesToTrack();
        }
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<Config::Configuration> configuration;
    std::shared_ptr<corvane::test::ScriptedProcessExplorer> explorer =
        std::make_shared<corvane::test::ScriptedProcessExplorer>();
    std::shared_ptr<corvane::test::FakeCoreAccess> coreAccess = std::make_shared<corvane::test::FakeCoreAccess>();
    corvane::test::FakeAppControl application;
    std::unique_ptr<ProcessTracker> tracker;
};

TEST_F(ProcessTrackerScan, NothingTrackedNothingToLearnMeansNoForegroundQuery) {
    Start();
    ScanWith(App(10, L"/usr/games/game", L"game"), 3);
    EXPECT_EQ(explorer->foregroundQueries, 0);
    EXPECT_TRUE(application.calls.empty());
}

TEST_F(ProcessTrackerScan, StartsOnlyWhenConnectedAndOnlyTheFirstMatchingGame) {
    Track("/usr/games/game");
    Track("/usr/games/game");
    application.connected = false;
    Start();
    application.areas = {{"area-1", 4}};
    tracker->GetTrackedGames()[0]->entertainmentAreaIdx = 4;
    ScanWith(App(10, L"/usr/games/game", L"game"));
    EXPECT_TRUE(application.calls.empty());

    application.connected = true;
    ScanWith(App(10, L"/usr/games/game", L"game"));
    const std::vector<std::string> expected = {"SetAppMode 1", "SetPreset 2",
                                               "SelectCaptureOption Games Default / Games", "SetWithAudio 0",
                                               "SetSelectedArea 4", "AutoStartSync", "SetStreaming 1 2 1 1"};
    EXPECT_EQ(application.calls, expected);
    EXPECT_TRUE(tracker->GetTrackedGames()[0]->startedByTracker);
    EXPECT_FALSE(tracker->GetTrackedGames()[1]->startedByTracker);
}

TEST_F(ProcessTrackerScan, NeverStopsASyncThatTheUserStarted) {
    Track("/usr/games/game");
    Start();
    application.streaming = true;
    ScanWith(App(10, L"/usr/games/game", L"game"));
    ScanWith(App(11, L"/usr/bin/editor", L"editor"));
    EXPECT_TRUE(application.calls.empty());
    EXPECT_TRUE(application.streaming);
}

TEST_F(ProcessTrackerScan, UserStopKeepsTheGameFromRestartingOtherStopsDoNot) {
    Track("/usr/games/game");
    Start();
    const auto game = App(10, L"/usr/games/game", L"game");
    ScanWith(game);
    ASSERT_TRUE(application.streaming);

    application.calls.clear();
    application.streaming = false;
    tracker->OnStreamingChanged(SyncReason::User);
    const std::vector<std::string> stopped = {"SelectCaptureOption Games Default / Games", "AutoStopSync"};
    EXPECT_EQ(application.calls, stopped);
    application.calls.clear();
    ScanWith(game, 2);
    EXPECT_TRUE(application.calls.empty());  // still in front, not restarted in this run

    // Switching the game on again lets it start; a disconnect does not disable it.
    auto* card = tracker->GetGameCards().front();
    card->SetEnabled(true);
    ScanWith(game);
    ASSERT_TRUE(application.streaming);
    application.streaming = false;
    tracker->OnStreamingChanged(SyncReason::Disconnect);
    application.calls.clear();
    ScanWith(game);
    EXPECT_TRUE(application.streaming);
}

TEST_F(ProcessTrackerScan, SandboxedGameIsMatchedByRuntimeAndName) {
    Track("/opt/jre/bin/java", true, "/opt/jre/bin/java", "Block Quest");
    Start();
    ScanWith(App(10, L"/opt/jre/bin/java", L"Another Game", L"Another Game", L"/opt/jre/bin/java"));
    EXPECT_FALSE(application.streaming);
    ScanWith(App(10, L"/opt/jre/bin/java", L"Block Quest", L"Block Quest", L"/opt/jre/bin/java"));
    EXPECT_TRUE(application.streaming);
}

class SessionEvaluation : public ProcessTrackerScan {
protected:
    void SetUp() override {
        ProcessTrackerScan::SetUp();
        configuration->GetCoreConfig().GetAppMode().SetDefault("Games");
    }
    // One Games session: each application in front for its time (5 s per scan), then the sync ends.
    void Session(const std::vector<std::pair<Util::Process, uint64_t>>& fronts) {
        application.streaming = true;
        for (const auto& [process, ms] : fronts) {
            ScanWith(process, static_cast<int>(ms / 5000) + 1);  // the first scan only records it
        }
        application.streaming = false;
        ScanWith(App(0, L"", L""));
    }
    const Util::Process a = App(21, L"/opt/game-a/a", L"a");
    const Util::Process b = App(22, L"/opt/game-b/b", L"b");
    const Util::Process c = App(23, L"/opt/game-c/c", L"c");
};

TEST_F(SessionEvaluation, ApplicationThatDominatedALongSessionIsAddedDisabled) {
    configuration->GetAppConfig().SetAutoAddGamesToSync(true);
    Start();
    Session({{a, 200000}, {b, 400000}, {c, 100000}});
    ASSERT_EQ(tracker->GetTrackedGames().size(), 1u);
    const auto& added = *tracker->GetTrackedGames()[0];
    EXPECT_EQ(added.bundlePath, L"/opt/game-b/b");
    EXPECT_FALSE(added.enabled);
    ASSERT_EQ(configuration->GetAppConfig().GetTrackingGames().Size(), 1u);
    EXPECT_EQ(configuration->GetAppConfig().GetTrackingGames()[0].GetPath(), "/opt/game-b/b");
}

TEST_F(SessionEvaluation, ExactlyHalfOfTheSessionIsNotEnough) {
    configuration->GetAppConfig().SetAutoAddGamesToSync(true);
    Start();
    Session({{a, 300000}, {b, 300000}});
    EXPECT_TRUE(tracker->GetTrackedGames().empty());
    EXPECT_EQ(tracker->GetNewGameCandidate().focusMs, 0u);
}

TEST_F(SessionEvaluation, TheQuestionComesWhenTheSameApplicationDominatesTwoSessions) {
    configuration->GetAppConfig().SetAutoStartSuggestion(true);
    Start();
    int questions = 0;
    QObject::connect(tracker.get(), &ProcessTracker::AutoStartSyncingGameNameChanged, [&] { ++questions; });

    Session({{a, 400000}});
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(configuration->GetAppConfig().GetLastSyncGame().GetPath(), "/opt/game-a/a");

    Session({{b, 400000}});  // another application: stored silently
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(configuration->GetAppConfig().GetLastSyncGame().GetPath(), "/opt/game-b/b");

    application.mainWindowVisible = false;  // hidden window: no question, nothing stored
    Session({{a, 400000}});
    EXPECT_EQ(configuration->GetAppConfig().GetLastSyncGame().GetPath(), "/opt/game-b/b");

    application.mainWindowVisible = true;
    Session({{b, 400000}});
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(tracker->GetAutoStartSyncingGameName(), "b");
    EXPECT_FALSE(configuration->GetAppConfig().GetAutoStartSuggestion());
}

TEST_F(SessionEvaluation, FilteredApplicationsAreNeverProposed) {
    configuration->GetAppConfig().SetAutoAddGamesToSync(true);
    Start();
    Session({{App(30, L"/usr/bin/firefox", L"firefox", L"YouTube - Mozilla Firefox"), 400000}});
    Session({{App(31, L"/usr/bin/corvane", L"corvane"), 400000}});
    EXPECT_TRUE(tracker->GetTrackedGames().empty());
}

// ---------------------------------------------------------------------------------------------

TEST_F(ProcessTrackerScan, CardsAreNewestFirstAndPerGameChangesReachTheConfiguration) {
    Track("/opt/a/a");
    Track("/opt/b/b");
    Track("/opt/c/c");
    Start();
    ASSERT_EQ(tracker->GetGameCards().size(), 3);
    EXPECT_EQ(tracker->GetGameCards()[0]->GetGameTitle(), "c");
    EXPECT_EQ(tracker->GetGameCards()[2]->GetGameTitle(), "a");

    tracker->onCreateNewGameAutoTrack("/opt/d/d", "", "", 2);
    ASSERT_EQ(tracker->GetGameCards().size(), 4);
    EXPECT_EQ(tracker->GetGameCards()[0]->GetGameTitle(), "d");
    tracker->onCreateNewGameAutoTrack("/opt/d/d", "", "d", 1);  // the same program again
    EXPECT_EQ(tracker->GetGameCards().size(), 4);

    auto* card = tracker->GetGameCards()[1];  // c
    int gameEnabled = 0;
    QObject::connect(tracker.get(), &ProcessTracker::GameEnabledChanged, [&] { ++gameEnabled; });
    card->SetEnabled(false);
    card->SetPreset(3);
    card->SetGameTitle("Cee");
    card->SetAudioEnabled(true);
    auto& entry = configuration->GetAppConfig().GetTrackingGames()[2];
    EXPECT_FALSE(entry.GetEnabled());
    EXPECT_EQ(entry.GetPreset(), 3u);
    EXPECT_EQ(entry.GetGameTitle(), "Cee");
    EXPECT_TRUE(entry.GetAudioEnabled());
    EXPECT_EQ(gameEnabled, 1);

    int aiChanges = 0;
    QObject::connect(tracker.get(), &ProcessTracker::AIDetectGameEventsEnabledChanged, [&] { ++aiChanges; });
    tracker->GetGameCards()[2]->SetAIDetectGameEventsEnabled(true);  // b, enabled
    EXPECT_TRUE(tracker->GetAIDetectGameEventsEnabled());
    EXPECT_EQ(aiChanges, 1);

    const int removedId = card->GetCardId();
    tracker->onRemoveGameAutoTrack(removedId);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tracker->GetGameCards().size(), 3);
    EXPECT_EQ(configuration->GetAppConfig().GetTrackingGames().Size(), 3u);
    tracker->onRemoveGameAutoTrack(removedId);  // unknown now: only a warning
    EXPECT_EQ(tracker->GetGameCards().size(), 3);
}

// A game without an icon of its own shows the icon themes' executable icon, and where no theme has
// one (Debian 12's Adwaita has no scalable one; a bare system has none) the window's own picture.
TEST_F(ProcessTrackerScan, GameCardsAlwaysHaveAnIconThatExists) {
    struct DataDirs {
        explicit DataDirs(const std::string& value) {
            const char* previous = std::getenv("XDG_DATA_DIRS");
            hadValue = previous != nullptr;
            oldValue = hadValue ? previous : "";
            setenv("XDG_DATA_DIRS", value.c_str(), 1);
        }
        ~DataDirs() { hadValue ? setenv("XDG_DATA_DIRS", oldValue.c_str(), 1) : unsetenv("XDG_DATA_DIRS"); }
        bool hadValue = false;
        std::string oldValue;
    } dataDirs(folder / "share");
    Start();
    tracker->onCreateNewGameAutoTrack("/opt/plain/plain", "", "", 2);
    ASSERT_EQ(tracker->GetGameCards().size(), 1);
    const QString shipped = tracker->GetGameCards()[0]->GetIconSource();
    EXPECT_TRUE(shipped.startsWith("qrc:/")) << shipped.toStdString();
    EXPECT_TRUE(QFile::exists(shipped.mid(3))) << shipped.toStdString();

    const std::string themed = folder / "share/icons/Adwaita/48x48/mimetypes/application-x-executable.png";
    std::filesystem::create_directories(std::filesystem::path(themed).parent_path());
    corvane::test::ScratchFolder::write(themed, "png");
    tracker->onCreateNewGameAutoTrack("/opt/other/other", "", "", 2);
    ASSERT_EQ(tracker->GetGameCards().size(), 2);
    EXPECT_EQ(tracker->GetGameCards()[0]->GetIconSource(), QUrl::fromLocalFile(QString::fromStdString(themed)).toString());
}

TEST_F(ProcessTrackerScan, AreaMappingFollowsTheLightApisAreaList) {
    application.areas = {{"living-room", 2}};
    configuration->GetAppConfig().GetTrackingGames().Add(Config::TrackingGame(
        "/opt/a/a", "", 2, "Games Default", false, true, "", "", "living-room", false, 0, 0));
    Start();
    auto* card = tracker->GetGameCards()[0];
    EXPECT_EQ(card->GetEntertainmentAreaIdx(), 2);
    int changes = 0;
    QObject::connect(card, &GameCardDataObject::EntertainmentAreaIdxChanged, [&] { ++changes; });
    application.areas = {{"living-room", 0}};
    tracker->OnEntertainmentAreasChanged();
    EXPECT_EQ(card->GetEntertainmentAreaIdx(), 0);
    application.areas.clear();
    tracker->OnEntertainmentAreasChanged();
    EXPECT_EQ(card->GetEntertainmentAreaIdx(), -1);
    EXPECT_EQ(configuration->GetAppConfig().GetTrackingGames()[0].GetEntertainmentArea(), "living-room");
    tracker->onResetEntertainmentAreaIdx(card->GetCardId());
    EXPECT_EQ(configuration->GetAppConfig().GetTrackingGames()[0].GetEntertainmentArea(), "");
    EXPECT_EQ(changes, 2);
}

TEST_F(ProcessTrackerScan, AreaListChangesReportedOnAnotherThreadAreMappedOnTheGuiThread) {
    application.areas = {{"living-room", 2}};
    configuration->GetAppConfig().GetTrackingGames().Add(Config::TrackingGame(
        "/opt/a/a", "", 2, "Games Default", false, true, "", "", "living-room", false, 0, 0));
    Corvane::test::Journal journal;
    auto lightApi = std::make_shared<Corvane::test::FakeLightApi>(journal);
    coreAccess->lightApi = lightApi;
    Start();
    ASSERT_EQ(lightApi->areaListeners.size(), 1u);
    auto* card = tracker->GetGameCards()[0];

    application.areas = {{"living-room", 0}};
    std::thread([&] { lightApi->areaListeners[0](); }).join();
    EXPECT_EQ(card->GetEntertainmentAreaIdx(), 2);  // handed to the GUI thread
    QCoreApplication::processEvents();
    EXPECT_EQ(card->GetEntertainmentAreaIdx(), 0);

    // The light API outlives the tracker: a later report finds no tracker and does nothing.
    tracker.reset();
    std::thread([&] { lightApi->areaListeners[0](); }).join();
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------

TEST_F(ProcessTrackerScan, RunningApplicationListLeavesOutDuplicatesTrackedAndIgnoredAndPutsGamesFirst) {
    Track("/opt/tracked/tracked");
    Start();
    explorer->appList = {
        App(1, L"/usr/bin/editor", L"editor", L"Notes"),
        App(1, L"/usr/bin/editor", L"editor", L"Other notes"),
        App(2, L"/opt/jre/bin/java", L"Quest One", L"Quest One", L"/opt/jre/bin/java"),
        App(3, L"/opt/jre/bin/java", L"Quest Two", L"Quest Two", L"/opt/jre/bin/java"),
        App(4, L"/opt/tracked/tracked", L"tracked", L"Tracked"),
        App(5, L"/usr/bin/corvane", L"corvane", L"Corvane"),
        App(6, L"/usr/bin/firefox", L"firefox", L"Netflix - Mozilla Firefox"),
        App(7, L"", L"pathless", L"No path"),
        App(8, L"/opt/dota/dota2", L"dota2", L"Dota 2"),
    };
    tracker->refreshProcessList();
    tracker->refreshProcessList();  // pending: ignored
    EXPECT_TRUE(tracker->IsAppListPending());
    tracker->OnCheckGetAppList();  // not ready yet
    EXPECT_TRUE(tracker->GetApplicationList().empty());
    explorer->Release();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] {
        tracker->OnCheckGetAppList();
        return !tracker->IsAppListPending();
    }));
    EXPECT_EQ(explorer->listings, 1);
    const auto& list = tracker->GetApplicationList();
    ASSERT_EQ(list.size(), 3);
    // Known games first (a Java runtime hosts games), in listing order; the second Java window shares
    // the runtime with the first and is left out.
    EXPECT_EQ(list[0]->GetSandboxName(), "Quest One");
    EXPECT_EQ(list[0]->GetAppType(), 1);
    EXPECT_EQ(list[1]->GetPath(), "/opt/dota/dota2");
    EXPECT_EQ(list[1]->GetAppType(), 1);
    EXPECT_EQ(list[2]->GetPath(), "/usr/bin/editor");
    EXPECT_EQ(list[2]->GetAppType(), 0);
}

TEST_F(ProcessTrackerScan, TrackerMayGoWhileAListingIsPending) {
    Start();
    explorer->appList = {App(1, L"/usr/bin/editor", L"editor", L"Notes")};
    tracker->refreshProcessList();
    tracker.reset();
    explorer->Release();  // the listing completes into a request that outlived the tracker
}

TEST_F(ProcessTrackerScan, InitFollowsTheProgramsSignals) {
    Track("/usr/games/game");
    ApplicationSignals app;
    tracker = std::make_unique<ProcessTracker>();
    tracker->Init(nullptr, &application, configuration, coreAccess, &app, &AppUtil::Instance());
    QObject::connect(tracker.get(), &ProcessTracker::AutoStopSync, [this] { application.calls.push_back("AutoStopSync"); });

    // The scan starts once the program reports itself initialised.
    EXPECT_FALSE(tracker->GetScanTimer().isActive());
    emit AppUtil::Instance().AppIsInitialized(nullptr);
    EXPECT_TRUE(tracker->GetScanTimer().isActive());
    EXPECT_EQ(tracker->GetScanTimer().interval(), ProcessTracker::kScanIntervalMs);

    // The user ends the session the tracker started: the tracker lets go of it.
    const auto game = App(10, L"/usr/games/game", L"game");
    ScanWith(game);
    ASSERT_TRUE(application.streaming);
    application.streaming = false;
    application.calls.clear();
    emit app.StreamingChanged(SyncReason::User);
    const std::vector<std::string> released = {"SelectCaptureOption Games Default / Games", "AutoStopSync"};
    EXPECT_EQ(application.calls, released);
    EXPECT_FALSE(tracker->GetTrackedGames()[0]->startedByTracker);
    emit AppUtil::Instance().AppIsAboutToQuit();
}

TEST_F(ProcessTrackerScan, GameListAndAutoStartChangesAreReportedToAnalytics) {
    Track("/opt/a/a");
    Start();
    GameCardDataObject* first = tracker->GetGameCards()[0];
    const int firstId = first->GetCardId();
    struct Step {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> events;
    };
    const std::vector<Step> steps = {
        {"accepted proposal", [&] { tracker->onCreateNewGameAutoTrack("/opt/b/b", "", "", 0); }, {"event 88 auto"}},
        {"picked from the running list", [&] { tracker->onCreateNewGameAutoTrack("/opt/c/c", "", "", 1); },
         {"event 88 process_list"}},
        {"a chosen program file", [&] { tracker->onCreateNewGameAutoTrack("/opt/d/d", "", "", 2); },
         {"event 88 executable"}},
        {"an unknown method", [&] { tracker->onCreateNewGameAutoTrack("/opt/e/e", "", "", 7); }, {"event 88 remove"}},
        {"a program already tracked", [&] { tracker->onCreateNewGameAutoTrack("/opt/b/b", "", "", 1); }, {}},
        {"an empty path", [&] { tracker->onCreateNewGameAutoTrack("", "", "", 1); }, {}},
        {"switched off", [&] { first->SetEnabled(false); }, {"event 89"}},
        {"switched on", [&] { first->SetEnabled(true); }, {"event 89"}},
        {"another setting", [&] { first->SetPreset(3); }, {}},
        {"removed", [&] { tracker->onRemoveGameAutoTrack(firstId); }, {"event 88 remove"}},
        {"removed when unknown", [&] { tracker->onRemoveGameAutoTrack(firstId); }, {}},
    };
    for (const auto& step : steps) {
        application.events.clear();
        step.action();
        EXPECT_EQ(application.events, step.events) << step.what;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace Corvane

#include "ProcessTrackerScanTest.moc"

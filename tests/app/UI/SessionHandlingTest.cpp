#include "SessionFakes.h"

#include "common/app/AppLogSession.h"
#include "Source/Platform/Log.h"
#include "tests/qirstream/bridge/BridgeSimSupport.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/UserMessageManager.h"
#include "tests/common/files/ScratchFolder.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <string>
#include <thread>

namespace Corvane {
namespace {

using Message = qirstream::FeedbackMessage;
using test::SessionFakes;

// Waits for what must happen; the bound only ends a failing test. Starting the application object
// (its windows drawn in software) took more than 10 s on a loaded machine.
bool Until(const std::function<bool()>& condition) {
    return TestQt::RunEventsUntil(condition, std::chrono::seconds(30));
}

// Runs the event loop until a timer of `ms` has fired: for what must still not have happened then.
void RunEventsFor(int ms) {
    bool fired = false;
    QTimer::singleShot(ms, [&] { fired = true; });
    Until([&] { return fired; });
}

// The application object over recording fakes, connected to the fake bridge (the fake light API
// reports a connection procedure that ends connected).
class SessionHandling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        configuration = Config::CreateDefaultConfiguration(folder.path());
        configuration->GetAppConfig().SetStartSyncAtStartup(false);
    }
    void TearDown() override {
        if (app && !app->IsQuitting()) {
            app->Shutdown();
        }
        app.reset();
    }

    // connect: the terms were accepted, so the program connects at start.
    void Launch(const std::string& mode, bool connect = true) {
        configuration->GetCoreConfig().GetAppMode().SetDefault(mode);
        configuration->GetAppConfig().SetAgreement(connect);
        fakesHolder = std::make_unique<SessionFakes>();
        app = std::make_shared<TarvoApp>(fakes().Make());
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(Until([&] { return app->IsInitialized() && app->GetConnected() == connect; }));
    }
    void LaunchSyncing(const std::string& mode) {
        Launch(mode);
        app->SetStreamingFromUser(true);
        ASSERT_TRUE(app->GetStreaming());
    }

    // The reason of the last stop or start the spy saw.
    static SyncReason LastReason(const QSignalSpy& streaming) { return streaming.last().at(0).value<SyncReason>(); }

    UserMessageManager& Messages() const { return *app->findChild<UserMessageManager*>(); }
    static QString Translated(const char* text) { return QCoreApplication::translate("Corvane::TarvoApp", text); }

    QTimer* Timer(const char* name) const { return app->findChild<QTimer*>(name); }
    void Deliver(Message::RequestType request, Message::Id id) { fakes().lightApi->Deliver(request, id); }
    // A bridge that the attempt did not reach (it did not answer).
    static qirstream::BridgePtr UnreachedBridge() {
        auto bridge = test::FakeLightApi::ConnectedBridge();
        bridge->SetIsValidIp(false);
        return bridge;
    }
    // A capture result as the screen capturer reports it, from its own thread.
    void ReportCaptureResult(int code) {
        std::thread([&] { fakes().capturer->onError(static_cast<ScreenCapture::CaptureError>(code)); }).join();
    }
    int Entries(const std::string& entry) const {
        const auto all = fakes().journal.Entries();
        return static_cast<int>(std::count(all.begin(), all.end(), entry));
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<Config::Configuration> configuration;
    // The fakes of the current application object; they outlive it.
    SessionFakes& fakes() const { return *fakesHolder; }
    std::unique_ptr<SessionFakes> fakesHolder;
    std::shared_ptr<TarvoApp> app;
};

TEST_F(SessionHandling, AStartInScenesModeOrWhileDisconnectedChangesNothing) {
    Launch("Scenes");
    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
    app->SetStreamingFromUser(true);
    EXPECT_FALSE(app->GetStreaming());

    app->SetAppMode(UIType::Video);
    app->SetConnected(false);
    app->SetStreamingFromUser(true);
    EXPECT_FALSE(app->GetStreaming());
    EXPECT_EQ(streaming.count(), 0);
    EXPECT_FALSE(fakes().journal.Has("light: Activate async"));
}

TEST_F(SessionHandling, VideoAndAudioSessionsStartTheirOwnCaptureAndSynchroniser) {
    struct Case {
        const char* mode;
        std::vector<std::string> started;
        unsigned lastSyncMode;
    };
    const Case cases[] = {
        {"Video", {"light: Activate async", "capturer: Start 16", "synchroniser: Start"}, 2},
        {"Games", {"light: Activate async", "capturer: Start 16", "synchroniser: Start"}, 0},
        {"Music", {"light: Activate async", "audio capturer: Start music", "audio synchroniser: Start"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LaunchSyncing(c.mode);
        for (size_t i = 1; i < c.started.size(); ++i) {
            EXPECT_LT(fakes().journal.IndexOf(c.started[i - 1]), fakes().journal.IndexOf(c.started[i]));
        }
        EXPECT_EQ(configuration->GetAppConfig().GetLastSyncMode(), c.lastSyncMode);
        app->SetStreamingFromUser(false);
        EXPECT_FALSE(app->GetStreaming());
        EXPECT_TRUE(fakes().journal.Has("light: Deactivate async"));
        TearDown();
    }
}

TEST_F(SessionHandling, OnlyADisconnectionStopArmsTheReconnectWindow) {
    LaunchSyncing("Video");
    app->SetStreaming(false, SyncReason::Disconnect, true, true);
    ASSERT_NE(Timer("ReconnectTimer"), nullptr);
    EXPECT_TRUE(Timer("ReconnectTimer")->isActive());
    EXPECT_EQ(Timer("ReconnectTimer")->interval(), static_cast<int>(configuration->GetAppConfig().GetReconnect()));

    app->SetStreamingFromUser(true);
    app->SetStreamingFromUser(false);
    EXPECT_FALSE(Timer("ReconnectTimer")->isActive());
}

TEST_F(SessionHandling, TheFeedbackPromptCountsAtMostFiveSessionsPerMode) {
    Launch("Video");
    for (int i = 0; i < 6; ++i) {
        app->SetStreamingFromUser(true);
        app->SetStreamingFromUser(false);
    }
    const auto& counters = configuration->GetAppConfig().GetFeedback().GetFeedbackSyncSession();
    ASSERT_EQ(counters.Size(), 3u);
    EXPECT_EQ(counters[2].Get(), 5u) << "Video";
    EXPECT_EQ(counters[0].Get(), 0u) << "Games";
}

TEST_F(SessionHandling, AModeChangeKeepsTheSessionExceptAChangeToScenes) {
    LaunchSyncing("Video");
    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
    const int capturesBefore = Entries("capturer: Start 16");

    app->SetAppMode(UIType::Games);
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_TRUE(fakes().journal.Has("synchroniser: SetMode Games"));
    EXPECT_EQ(Entries("capturer: Start 16"), capturesBefore + 1) << "capture restarted in the new mode";
    EXPECT_EQ(streaming.count(), 0);
    EXPECT_EQ(configuration->GetCoreConfig().GetAppMode().GetDefault(), "Games");

    app->SetAppMode(UIType::Scenes);
    EXPECT_FALSE(app->GetStreaming());
    ASSERT_EQ(streaming.count(), 1);
    EXPECT_EQ(streaming.first().at(0).value<SyncReason>(), SyncReason::User);
    EXPECT_EQ(app->GetPreset(), -1);
}

TEST_F(SessionHandling, AudioRequestedWhileAudioCaptureIsUnavailableKeepsTheModeAndStartsNothing) {
    LaunchSyncing("Video");
    // The loopback driver is missing: the session stops and audio becomes unavailable.
    app->OnAudioError(2);
    EXPECT_FALSE(app->GetStreaming());
    EXPECT_FALSE(app->GetAudioEnabled());
    EXPECT_TRUE(app->GetAudioCaptureDriverNotLoaded());

    app->SetStreamingFromUser(true);
    app->SetAppMode(UIType::Audio);
    EXPECT_EQ(app->GetAppMode(), UIType::Video);
    EXPECT_TRUE(app->GetStreaming()) << "the Video session goes on";
    EXPECT_FALSE(fakes().journal.Has("audio synchroniser: Start"));
    EXPECT_FALSE(fakes().journal.Has("audio capturer: Start music"));
    EXPECT_EQ(configuration->GetCoreConfig().GetAppMode().GetDefault(), "Video");

    // Capture works again: Audio can be chosen.
    app->OnAudioError(4);
    EXPECT_TRUE(app->GetAudioEnabled());
    app->SetAppMode(UIType::Audio);
    EXPECT_EQ(app->GetAppMode(), UIType::Audio);
    EXPECT_TRUE(fakes().journal.Has("audio synchroniser: Start"));
}

TEST_F(SessionHandling, AudioCaptureErrorsEndTheSession) {
    struct Case {
        int code;
        bool audioEnabled;
        const char* error;
    };
    const Case cases[] = {
        {1, false,
         "L-Your current audio configuration is not supported by this app. Please change your audio configuration "
         "and try again."},
        {3, false, "L-Wrong audio driver version. Please reinstall the latest Corvane version and try again."},
        {6, true,
         "L-Microphone access denied, please grant microphone access to Corvane in the Security and Privacy panel of "
         "the System Preferences."},
        {7, true, ""},
        {5, true, "L-There was an error while capturing audio. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LaunchSyncing("Music");
        QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
        app->OnAudioError(c.code);
        EXPECT_FALSE(app->GetStreaming());
        ASSERT_EQ(streaming.count(), 1);
        EXPECT_EQ(LastReason(streaming), SyncReason::User);
        EXPECT_EQ(app->GetAudioEnabled(), c.audioEnabled);
        EXPECT_EQ(Messages().GetErrorMessage(), c.error[0] == '\0' ? QString() : Translated(c.error));
        TearDown();
    }
}

// Every screen-capture result during a Video session: whether the session goes on, and the stop
// reason when it does not.
TEST_F(SessionHandling, ScreenCaptureResultsStopTheSessionWithTheirReason) {
    struct Case {
        int code;
        std::optional<SyncReason> stop;
        const char* error;  // the error shown afterwards; empty: none
    };
    const char* unknown = "L-Unknown error!";
    const Case cases[] = {
        {1, std::nullopt,
         "L-There is already the maximum number of applications using the Desktop Duplication API running, please "
         "close one of those applications and then try again."},
        {0, std::nullopt, ""},  // success takes the error away
        {2, std::nullopt, "L-Access denied, please try to run the app with elevated privilege."},
        {0, std::nullopt, ""},
        {3, SyncReason::ErrorDDUnsupported,
         "L-Your current desktop mode is not supported by this app. Please change your desktop mode and try again."},
        {4, std::nullopt, ""},
        {5, std::nullopt, ""},
        {6, std::nullopt, ""},
        {7, SyncReason::ErrorInvalidDisplay, unknown},
        {9, SyncReason::ErrorDDInvalidNVProfile,
         "L-The current NVidia profile for this app is invalid. Please go into your NVidia Control Panel and make "
         "sure the preferred graphics processor is set to integrated. You must restart Corvane afterward."},
        {8, SyncReason::Error, unknown},
        {10, SyncReason::ErrorDDInvalidGPUPreferences,
         "L-The current graphics performance preference for this app might be wrong. Please go to Settings > Display "
         "> Graphics settings and make sure preference is set to \"Let Windows decide\" for Corvane. You must restart "
         "Corvane afterward."},
        {11, SyncReason::ErrorSessionDisconnected, ""},
        {12, SyncReason::Error, unknown},
        {14, SyncReason::ErrorAccessDenied,
         "L-Access denied, please make sure to grant the Screen Recording permission to Corvane in System "
         "Preferences -> Security & Privacy -> Privacy."},
        {13, SyncReason::ErrorBusy, unknown},
        {16, SyncReason::ErrorSCKTimeout,
         "L-A timeout occured while trying to capture the screen, please try again. If the issue persist, try to "
         "restart your Mac."},
        {15, SyncReason::ErrorAVUnknownError, unknown},
        {17, SyncReason::User, ""},
        {18, SyncReason::Error, unknown},
        {40, SyncReason::Error, unknown},
    };
    LaunchSyncing("Video");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case starts from no error shown.
        Messages().SetErrorMessage(QString());
        app->SetStreamingFromUser(true);
        ASSERT_TRUE(app->GetStreaming());
        QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
        // The errors shown (the capture timer's next successful capture takes some away again).
        QStringList shown;
        const auto watch = QObject::connect(&Messages(), &UserMessageManager::ErrorMessageChanged, [&] {
            if (!Messages().GetErrorMessage().isEmpty()) {
                shown.append(Messages().GetErrorMessage());
            }
        });
        ReportCaptureResult(c.code);
        // The result reaches the application at the next tick of the update pump.
        RunEventsFor(100);
        QObject::disconnect(watch);
        EXPECT_EQ(app->GetStreaming(), !c.stop.has_value());
        if (c.stop) {
            ASSERT_EQ(streaming.count(), 1);
            EXPECT_EQ(streaming.first().at(0).value<SyncReason>(), *c.stop);
        }
        EXPECT_EQ(shown, c.error[0] == '\0' ? QStringList() : QStringList{Translated(c.error)});
    }
}

TEST_F(SessionHandling, ASuccessfulCaptureTakesTheAccessDeniedErrorAway) {
    LaunchSyncing("Video");
    QStringList shown;
    QObject::connect(&Messages(), &UserMessageManager::ErrorMessageChanged,
                     [&] { shown.append(Messages().GetErrorMessage()); });
    ReportCaptureResult(2);
    // Shown, then taken away by the capture timer's next capture, which succeeds.
    const QStringList expected{Translated("L-Access denied, please try to run the app with elevated privilege."),
                               QString()};
    EXPECT_TRUE(Until([&] { return shown == expected; })) << shown.join(" | ").toStdString();
    EXPECT_TRUE(app->GetStreaming());
}

TEST_F(SessionHandling, TheProtectedContentWarningComesOncePerSession) {
    const QString warning = Translated(
        "L-Tarvo is trying to capture an application with potentially protected content. Be advised that it might "
        "not work...");
    LaunchSyncing("Video");
    QSignalSpy warnings(&Messages(), &UserMessageManager::WarningMessageChanged);
    ReportCaptureResult(4);
    ASSERT_TRUE(Until([&] { return Messages().GetWarningMessage() == warning; }));
    Messages().SetWarningMessage(QString());
    ReportCaptureResult(4);
    RunEventsFor(100);
    EXPECT_TRUE(Messages().GetWarningMessage().isEmpty()) << "not twice in one session";

    app->SetStreamingFromUser(false);
    app->SetStreamingFromUser(true);
    ReportCaptureResult(4);
    EXPECT_TRUE(Until([&] { return Messages().GetWarningMessage() == warning; })) << "again in a new session";
}

TEST_F(SessionHandling, UnreachableLightsAreNamedButDoNotPreventTheStart) {
    Launch("Video");
    fakes().lightApi->unreachableLight = "Desk lamp";
    app->SetStreamingFromUser(true);
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_TRUE(Messages().GetWarningMessage().contains("Desk lamp"));
}

TEST_F(SessionHandling, DisplaysToBeSetUpAgainAreGivenBackToTheCapturer) {
    LaunchSyncing("Video");
    const int before = Entries("capturer: SetDisplays");
    ReportCaptureResult(6);
    EXPECT_TRUE(Until([&] { return Entries("capturer: SetDisplays") == before + 1; }));
    EXPECT_TRUE(app->GetStreaming());
}

// Connection results: scripted feedback sequences as the light API delivers them.

TEST_F(SessionHandling, ABridgeBackWithinTheReconnectWindowResumesTheSession) {
    LaunchSyncing("Video");
    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
    Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_STREAMING_DISCONNECTED);
    EXPECT_FALSE(app->GetStreaming());
    EXPECT_EQ(LastReason(streaming), SyncReason::Disconnect);
    Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_DISCONNECTED);
    EXPECT_FALSE(app->GetConnected());
    EXPECT_EQ(Messages().GetErrorMessage(), Translated("L-Bridge disconnected."));
    EXPECT_TRUE(Timer("ReconnectTimer")->isActive()) << "the user's stop after a loss keeps the window open";

    Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_CONNECTED);
    EXPECT_TRUE(app->GetConnected());
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_EQ(LastReason(streaming), SyncReason::User);
    EXPECT_FALSE(Timer("ReconnectTimer")->isActive());
    EXPECT_TRUE(Messages().GetErrorMessage().isEmpty());
}

TEST_F(SessionHandling, ABridgeBackAfterTheReconnectWindowDoesNotResume) {
    LaunchSyncing("Video");
    Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_STREAMING_DISCONNECTED);
    Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_DISCONNECTED);
    ASSERT_TRUE(Timer("ReconnectTimer")->isActive());
    // The window's time is up.
    QMetaObject::invokeMethod(app.get(), "OnReconnectEnded");
    EXPECT_FALSE(Timer("ReconnectTimer")->isActive());

    Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_CONNECTED);
    EXPECT_TRUE(app->GetConnected());
    EXPECT_FALSE(app->GetStreaming());
}

// A start the bridge does not carry out ends the session; one that resumed by itself gets another
// try at the next read of the bridge within its window, one of the user's does not.
TEST_F(SessionHandling, AFailedStartEndsTheSessionAndAResumedOneTriesAgainAtTheNextRead) {
    for (const auto failure : {Message::ID_BRIDGE_NOT_FOUND, Message::ID_FINISH_ACTIVATING_FAILED}) {
        SCOPED_TRACE(failure);
        LaunchSyncing("Video");
        Deliver(Message::REQUEST_TYPE_ACTIVATE, failure);
        EXPECT_FALSE(app->GetStreaming()) << "the user's start";
        EXPECT_FALSE(Timer("ReconnectTimer")->isActive());
        Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_CONNECTED);
        EXPECT_FALSE(app->GetStreaming());

        app->SetStreamingFromUser(true);
        Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_STREAMING_DISCONNECTED);
        Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_CONNECTED);
        ASSERT_TRUE(app->GetStreaming()) << "resumed within the window";
        Deliver(Message::REQUEST_TYPE_ACTIVATE, failure);
        EXPECT_FALSE(app->GetStreaming());
        EXPECT_TRUE(Timer("ReconnectTimer")->isActive());
        Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_CONNECTED);
        EXPECT_TRUE(app->GetStreaming()) << "the next read resumes it";
        app->Shutdown();
    }
}

TEST_F(SessionHandling, EveryFeedbackMessageIsLoggedOnce) {
    Launch("Video");
    corvane::test::AppLogSession log(folder.path(), corvane::test::AppLogSession::Output::Shown);
    const auto occurrences = [](const std::string& text) {
        const std::string all = corvane::test::ReadFile(Util::GetLogFilePath());
        int found = 0;
        for (auto at = all.find(text + "\n"); at != std::string::npos; at = all.find(text + "\n", at + 1)) {
            ++found;
        }
        return found;
    };
    const Message information(Message::REQUEST_TYPE_CONNECT, Message::ID_START_RETRIEVING_SMALL,
                              test::FakeLightApi::ConnectedBridge());
    const Message forUser(Message::REQUEST_TYPE_CONNECT, Message::ID_NO_GROUP_AVAILABLE,
                          test::FakeLightApi::ConnectedBridge());
    ASSERT_EQ(information.GetFeedbackType(), Message::FEEDBACK_TYPE_INFO);
    ASSERT_EQ(forUser.GetFeedbackType(), Message::FEEDBACK_TYPE_USER);
    fakes().lightApi->Deliver(information);
    fakes().lightApi->Deliver(forUser);
    // Each message's debug text once (its user text needs the SDK's translator, which the fake has
    // not; the simulator tests see the user texts in the log).
    EXPECT_EQ(occurrences(information.GetDebugMessage()), 1);
    EXPECT_EQ(occurrences(forUser.GetDebugMessage()), 1);
}

TEST_F(SessionHandling, ABusyBridgeStopsOnlyTheSessionBeingActivated) {
    LaunchSyncing("Video");
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_BRIDGE_BUSY);
    EXPECT_TRUE(app->GetStreaming());
    Deliver(Message::REQUEST_TYPE_ACTIVATE, Message::ID_BRIDGE_BUSY);
    EXPECT_FALSE(app->GetStreaming());
}

TEST_F(SessionHandling, AnUnsupportedBridgeEndsTheConnectionOnlyDuringOnboarding) {
    Launch("Video");
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_INVALID_MODEL);
    EXPECT_TRUE(app->GetConnected());
    EXPECT_EQ(app->GetOnboardingStep(), -1);

    app->SetOnboardingStep(0);  // the terms screen of a new start
    QSignalSpy connected(app.get(), &TarvoApp::ConnectedChanged);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_INVALID_VERSION);
    EXPECT_FALSE(app->GetConnected());
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(app->GetOnboardingStep(), 5);
}

TEST_F(SessionHandling, ASuccessWithoutAnyBridgeFoundDoesNotConnect) {
    Launch("Video");
    app->SetConnected(false);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_START_SEARCHING);
    EXPECT_TRUE(app->GetSearching());
    EXPECT_EQ(app->GetBridgesFound(), -1);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_FINISH_SEARCHING_NO_BRIDGES_FOUND);
    EXPECT_EQ(app->GetBridgesFound(), 0);
    EXPECT_FALSE(app->GetSearching());
    fakes().lightApi->Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_ACTION_REQUIRED, UnreachedBridge());
    EXPECT_FALSE(app->GetConnected());
    EXPECT_TRUE(Messages().GetErrorMessage().endsWith(
        " Local Network access permission is also required for Corvane (System Settings > Privacy & Security > "
        "Local Network)"));

    // A new search that finds the bridge connects.
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_START_SEARCHING);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_ACTION_REQUIRED);
    EXPECT_TRUE(app->GetConnected());
    EXPECT_EQ(app->GetBridgesFound(), 1);
}

TEST_F(SessionHandling, AfterAnInternalErrorOnlyAContactThatReachesTheBridgeConnects) {
    Launch("Video");
    app->SetConnected(false);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_START_SEARCHING);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_INTERNAL_ERROR);
    EXPECT_EQ(Messages().GetErrorMessage(), Translated("L-Internal error!"));
    fakes().lightApi->Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_ACTION_REQUIRED, UnreachedBridge());
    EXPECT_FALSE(app->GetConnected());
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_ACTION_REQUIRED);
    EXPECT_TRUE(app->GetConnected());
}

TEST_F(SessionHandling, APushLinkRequestOutsideOnboardingOpensThePushLinkStep) {
    Launch("Video");
    app->SetConnected(false);
    fakes().lightApi->knownBridges = 0;
    QSignalSpy connectToNew(app.get(), &TarvoApp::ConnectToNewBridgeChanged);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_PRESS_PUSH_LINK);
    EXPECT_TRUE(app->GetConnectToNewBridge());
    EXPECT_EQ(connectToNew.count(), 1);
    EXPECT_EQ(app->GetOnboardingStep(), 2);
}

TEST_F(SessionHandling, StartSyncAtStartUpWaitsForTheFirstProcedureThatEndsConnected) {
    configuration->GetAppConfig().SetStartSyncAtStartup(true);
    configuration->GetAppConfig().SetSyncStartupMode(2);  // Video
    Launch("Scenes");
    // The procedure of the launch connected and started Video sync.
    ASSERT_TRUE(Until([&] { return app->GetStreaming(); }));
    EXPECT_EQ(app->GetAppMode(), UIType::Video);
    EXPECT_EQ(app->GetLastSyncReason(), SyncReason::Automatic);

    // Further procedures do not start it again.
    app->SetStreamingFromUser(false);
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_USERPROCEDURE_FINISHED);
    EXPECT_FALSE(app->GetStreaming());
}

TEST_F(SessionHandling, AFirstProcedureThatEndsUnconnectedLeavesTheStartUpSyncForTheNext) {
    configuration->GetAppConfig().SetStartSyncAtStartup(true);
    configuration->GetAppConfig().SetSyncStartupMode(2);
    Launch("Scenes", false);  // the test connects by hand
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_USERPROCEDURE_FINISHED);  // the bridge did not answer
    EXPECT_FALSE(app->GetStreaming());

    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_COMPLETED);
    ASSERT_TRUE(app->GetConnected());
    Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_USERPROCEDURE_FINISHED);
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_EQ(app->GetAppMode(), UIType::Video);
}

// Power and session events.

TEST_F(SessionHandling, SleepStopsTheSessionAndWakeRestartsItTwoSecondsLater) {
    LaunchSyncing("Video");
    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
    app->OnSuspend();
    EXPECT_FALSE(app->GetStreaming());
    EXPECT_EQ(LastReason(streaming), SyncReason::SessionSuspended);
    EXPECT_FALSE(app->GetUpdateTimer()->isActive());

    app->OnResume();
    EXPECT_TRUE(app->GetUpdateTimer()->isActive());
    EXPECT_FALSE(app->GetStreaming()) << "not at once";
    ASSERT_TRUE(Until([&] { return app->GetStreaming(); }));
    EXPECT_EQ(LastReason(streaming), SyncReason::SessionResumed);
    EXPECT_EQ(streaming.count(), 2);
}

TEST_F(SessionHandling, WakeRestartsNeitherAStoppedSessionNorOneStartedAutomatically) {
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "started automatically" : "stopped before the sleep");
        Launch("Video");
        if (automatic) {
            // A tracked game started it; the tracker decides again after the wake.
            app->SetStreaming(true, SyncReason::Automatic, true, true);
            ASSERT_TRUE(app->GetStreaming());
        }
        app->OnSuspend();
        app->OnResume();
        RunEventsFor(2500);
        EXPECT_FALSE(app->GetStreaming());
        TearDown();
    }
}

TEST_F(SessionHandling, LockingPausesCaptureSessionsButNotAudioSessions) {
    LaunchSyncing("Music");
    app->OnSessionLock();
    EXPECT_TRUE(app->GetStreaming());
    TearDown();

    LaunchSyncing("Games");
    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
    app->OnSessionLock();
    EXPECT_FALSE(app->GetStreaming());
    EXPECT_EQ(LastReason(streaming), SyncReason::SessionLocked);
    app->OnSessionUnlock();
    RunEventsFor(2000);
    EXPECT_FALSE(app->GetStreaming()) << "the unlock waits five seconds";
    ASSERT_TRUE(Until([&] { return app->GetStreaming(); }));
    EXPECT_EQ(LastReason(streaming), SyncReason::SessionUnlocked);
}

TEST_F(SessionHandling, FocusChangesAreReportedOncePerDirection) {
    Launch("Video");
    QSignalSpy active(app.get(), &TarvoApp::ApplicationActiveChanged);
    const auto change = [&](Qt::ApplicationState state) {
        QMetaObject::invokeMethod(app.get(), "OnApplicationStateChange", Q_ARG(Qt::ApplicationState, state));
    };
    change(Qt::ApplicationActive);
    change(Qt::ApplicationActive);
    EXPECT_EQ(app->GetApplicationActive(), 1);
    change(Qt::ApplicationInactive);
    change(Qt::ApplicationHidden);
    EXPECT_EQ(app->GetApplicationActive(), 0);
    EXPECT_EQ(active.count(), 2);
}

TEST_F(SessionHandling, ActivationFromOutsideShowsTheMainWindowAndReportsTheForegroundOnce) {
    Launch("Video");
    ASSERT_NE(app->GetMainWindow(), nullptr);
    app->GetMainWindow()->hide();
    QMetaObject::invokeMethod(app.get(), "OnApplicationStateChange", Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
    ASSERT_EQ(app->GetApplicationActive(), 0);
    QSignalSpy active(app.get(), &TarvoApp::ApplicationActiveChanged);
    app->OnAppActivate();
    EXPECT_TRUE(app->GetMainWindow()->isVisible());
    EXPECT_EQ(app->GetApplicationActive(), 1);
    app->OnAppActivate();
    EXPECT_EQ(active.count(), 1) << "already in the foreground";
}

TEST_F(SessionHandling, PowerOffQuitsThroughTheEventLoop) {
    Launch("Video");
    app->OnPowerOff();
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace
}  // namespace Corvane

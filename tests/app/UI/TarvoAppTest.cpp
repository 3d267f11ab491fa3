#include "common/app/AppFakes.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/App/TarvoApp.h"
#include "tests/common/app/GuiOnXvfb.h"
#include "tests/common/files/ScratchFolder.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace Corvane {
namespace {

using test::FakeEnvironment;
using test::UpdateCheck;

// Runs the event loop until the condition holds or twenty seconds have passed (the program's start
// alone has taken over ten under the thread sanitizer on a busy machine).
bool ProcessUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// Runs one of the application's private slots at once, as its timer or signal would.
void Invoke(TarvoApp& app, const char* slot) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&app, slot, Qt::DirectConnection)) << slot;
}

class TarvoAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        configuration = Config::CreateDefaultConfiguration(folder.path());
        configuration->GetCoreConfig().GetAppMode().SetDefault("Video");
    }

    void TearDown() override {
        if (app && !app->IsQuitting()) {
            app->Shutdown();
        }
        app.reset();
    }

    void Start(FakeEnvironment& fakes, bool silent = true, bool testMode = false) {
        app = std::make_shared<TarvoApp>(fakes.Make());
        ASSERT_TRUE(app->PreInit(configuration, nullptr, silent, testMode));
    }

    // The fakes of the current application object; they outlive it.
    FakeEnvironment& Fakes(UpdateCheck check = UpdateCheck::answersNoUpdate, std::wstring version = L"1.2.3") {
        fakes = std::make_unique<FakeEnvironment>(check, std::move(version));
        return *fakes;
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<Config::Configuration> configuration;
    std::unique_ptr<FakeEnvironment> fakes;
    std::shared_ptr<TarvoApp> app;
};

TEST_F(TarvoAppTest, PreInitMakesTheEarlyServicesAndTheInitialisationFollowsInsideTheEventLoop) {
    auto& fakes = Fakes();
    Start(fakes);
    // Before the event loop runs only the pre-initialisation's services exist.
    EXPECT_EQ(fakes.journal.Entries(),
              (std::vector<std::string>{"make graphics driver", "make audio service", "make online services"}));
    EXPECT_EQ(app->GetUpdateTimer(), nullptr);

    ASSERT_TRUE(ProcessUntil([&] { return app->IsInitialized(); }));
    const auto& journal = fakes.journal;
    const std::vector<std::string> order{"make online services",      "make network monitor",
                                         "make light api",            "make process explorer",
                                         "make screen capturer",      "update: CheckForUpdate",
                                         "light: AddFeedbackListener", "make graphics synchroniser"};
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(journal.IndexOf(order[i - 1]), journal.IndexOf(order[i])) << order[i - 1] << " before " << order[i];
    }
    ASSERT_NE(app->GetUpdateTimer(), nullptr);
    EXPECT_EQ(app->GetUpdateTimer()->objectName(), "UpdateTimer");
    EXPECT_EQ(app->GetUpdateTimer()->interval(), 33);
    EXPECT_TRUE(app->GetUpdateTimer()->isActive());
    ASSERT_NE(app->GetMainWindow(), nullptr);
    EXPECT_EQ(app->GetAppMode(), UIType::Video);
    // The terms were never accepted: no connection is attempted.
    EXPECT_FALSE(journal.Has("light: Connect async"));
}

TEST_F(TarvoAppTest, ADeveloperBuildSkipsTheUpdateCheckUnlessInTestMode) {
    struct Case {
        std::wstring version;
        bool testMode;
        bool checks;
    };
    for (const Case& c : {Case{L"0.0.0.0", false, false}, Case{L"0.0.0.0", true, true}, Case{L"1.2.3", false, true}}) {
        auto& fakes = Fakes(UpdateCheck::answersNoUpdate, c.version);
        Start(fakes, true, c.testMode);
        ASSERT_TRUE(ProcessUntil([&] { return app->IsInitialized(); }));
        EXPECT_EQ(fakes.journal.Has("update: CheckForUpdate"), c.checks)
            << std::string(c.version.begin(), c.version.end()) << " test mode " << c.testMode;
        app->Shutdown();
        app.reset();
    }
}

TEST_F(TarvoAppTest, TheMainInitialisationWaitsForTheUpdateCheckResult) {
    // The start-up goes on from the check's result; the backend ends the check within about the
    // splash's minimum time (3 s by default), which the application hands it as the check's bound.
    auto& fakes = Fakes(UpdateCheck::neverAnswers);
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return fakes.journal.Has("update: CheckForUpdate"); }));
    EXPECT_EQ(fakes.onlineServices->updateClient->finishWithin, std::chrono::seconds(3));
    QElapsedTimer pending;
    pending.start();
    while (pending.elapsed() < 4000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(app->IsInitialized());
    EXPECT_TRUE(app->GetCheckingForUpdate());

    fakes.onlineServices->updateClient->Answer(false);
    ASSERT_TRUE(ProcessUntil([&] { return app->IsInitialized(); }));
    EXPECT_FALSE(app->GetCheckingForUpdate());

    // Later checks hold nothing up and keep the services' own times.
    app->SetCheckingForUpdate(true);
    EXPECT_EQ(fakes.onlineServices->updateClient->finishWithin, std::nullopt);
}

TEST(TarvoAppUpdateCheck, TheFirstChecksBoundIsTheSplashTimeInWholeSecondsAtLeastOneAndNeverBeyondACheckOwn) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const std::pair<milliseconds, seconds> cases[] = {
        {milliseconds(0), seconds(1)},      {milliseconds(2500), seconds(3)},
        {milliseconds(3000), seconds(3)},   {milliseconds(20000), seconds(20)},
        {milliseconds(20001), seconds(20)}, {milliseconds(60000), Backend::IUpdateClient::kConnectTimeout},
    };
    for (const auto& [splash, bound] : cases) {
        EXPECT_EQ(TarvoApp::FirstUpdateCheckBound(splash), bound) << "a splash of " << splash.count() << " ms";
    }
}

TEST_F(TarvoAppTest, AnUpdateCheckThatCannotStartStillRunsTheMainInitialisation) {
    auto& fakes = Fakes(UpdateCheck::cannotStart);
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->IsInitialized(); }));
    EXPECT_TRUE(fakes.journal.Has("update: CheckForUpdate"));
    EXPECT_FALSE(app->GetCheckingForUpdate());
}

TEST_F(TarvoAppTest, AWakeBeforeTheMainInitialisationRestartsTheUpdatePump) {
    auto& fakes = Fakes(UpdateCheck::neverAnswers);
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetUpdateTimer() != nullptr; }));
    app->OnSuspend();
    EXPECT_FALSE(app->GetUpdateTimer()->isActive());
    app->OnResume();
    EXPECT_TRUE(app->GetUpdateTimer()->isActive());
    // The pump delivers the check's result, which continues the start-up.
    fakes.onlineServices->updateClient->Answer(false);
    EXPECT_TRUE(ProcessUntil([&] { return app->IsInitialized(); }));
}

TEST_F(TarvoAppTest, AcceptedTermsConnectAndTheFirstConnectedProcedureStartsVideoSync) {
    configuration->GetAppConfig().SetAgreement(true);
    configuration->GetAppConfig().SetStartSyncAtStartup(true);
    configuration->GetAppConfig().SetSyncStartupMode(3);  // the mode the program starts in
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetStreaming(); }));
    EXPECT_EQ(app->GetLastSyncReason(), SyncReason::Automatic);
    const auto& journal = fakes.journal;
    // The start-up mode reaches the synchroniser before the connection; the session keeps it.
    ASSERT_TRUE(journal.Has("synchroniser: SetMode Video"));
    EXPECT_LT(journal.IndexOf("synchroniser: SetMode Video"), journal.IndexOf("light: Connect async"));
    // From the connection on (the settings already hand the displays to the capturer at start-up).
    const auto entries = journal.Entries();
    const std::vector<std::string> session(std::find(entries.begin(), entries.end(), "light: Connect async"),
                                           entries.end());
    const auto indexOf = [&](const std::string& entry) {
        return std::find(session.begin(), session.end(), entry) - session.begin();
    };
    const std::vector<std::string> order{"light: Connect async", "light: Activate async", "capturer: Start 16",
                                         "synchroniser: Start"};
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(indexOf(order[i - 1]), indexOf(order[i])) << order[i - 1] << " before " << order[i];
    }
    EXPECT_LT(indexOf(order.back()), static_cast<std::ptrdiff_t>(session.size()));
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "light: Connect async"), 1) << "one connection attempt";
    EXPECT_TRUE(app->GetConnected());
    // The X11 capture is polled by the capture timer. The live colours reach the panels while the
    // main window shows them; hidden (the program started in the tray), it is left as it was.
    EXPECT_TRUE(ProcessUntil([&] { return fakes.capturer->captures > 3; }));
    ASSERT_NE(app->GetMainWindow(), nullptr);
    ASSERT_FALSE(app->GetMainWindow()->isVisible());
    Invoke(*app, "OnUpdate");
    EXPECT_EQ(app->GetLeftGlowColor(), QColor(Qt::black));
    Invoke(*app, "ShowMainWindow");
    EXPECT_TRUE(ProcessUntil([&] { return app->GetLeftGlowColor() == QColor(255, 0, 0); }));
    EXPECT_EQ(app->GetMiddleGlowColor(), QColor(0, 255, 0));
    EXPECT_EQ(app->GetRightGlowColor(), QColor(0, 0, 255));
}

TEST_F(TarvoAppTest, ShutDownStopsSyncBeforeTheLightApiAndTellsTheAppLast) {
    configuration->GetAppConfig().SetAgreement(true);
    configuration->GetAppConfig().SetStartSyncAtStartup(true);
    configuration->GetAppConfig().SetSyncStartupMode(3);
    configuration->GetAppConfig().SetTurnOffLightsAtShutdown(true);
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetStreaming(); }));

    int aboutToQuitAt = -1;
    const auto connection = QObject::connect(&AppUtil::Instance(), &AppUtil::AppIsAboutToQuit, [&] {
        aboutToQuitAt = static_cast<int>(fakes.journal.Entries().size());
    });
    const auto shutdownStart = fakes.journal.Entries().size();
    app->Shutdown();
    QObject::disconnect(connection);

    const auto& journal = fakes.journal;
    // What the shut-down did, in order.
    const auto all = journal.Entries();
    const std::vector<std::string> shutdown(all.begin() + static_cast<std::ptrdiff_t>(shutdownStart), all.end());
    const auto at = [&](const std::string& entry) {
        return std::find(shutdown.begin(), shutdown.end(), entry) - shutdown.begin();
    };
    const std::vector<std::string> order{"online: Stop",           "capturer: Stop",       "synchroniser: Stop",
                                         "light: Deactivate sync", "light: SetAreaOn off", "release light api"};
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i - 1] << " before " << order[i];
    }
    EXPECT_LT(at(order.back()), static_cast<std::ptrdiff_t>(shutdown.size()));
    EXPECT_EQ(aboutToQuitAt, static_cast<int>(journal.Entries().size()));
    EXPECT_FALSE(app->GetStreaming());
    EXPECT_TRUE(app->IsQuitting());
    // The QML engine went with its windows.
    EXPECT_EQ(app->GetMainWindow(), nullptr);
    // Ticks after the shut-down do nothing.
    const auto before = journal.Entries().size();
    Invoke(*app, "OnUpdate");
    EXPECT_EQ(journal.Entries().size(), before);
}

TEST_F(TarvoAppTest, WithoutTheLightsOffPreferenceTheLightsKeepTheirState) {
    configuration->GetAppConfig().SetTurnOffLightsAtShutdown(false);
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->IsInitialized(); }));
    app->Shutdown();
    EXPECT_FALSE(fakes.journal.Has("light: SetAreaOn off"));
    EXPECT_TRUE(fakes.journal.Has("release light api"));
}

TEST_F(TarvoAppTest, ShutDownStoresTheWindowPositionAndSavesTheConfiguration) {
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetMainWindow() != nullptr; }));
    app->GetMainWindow()->setPosition(123, 45);
    const auto file = std::filesystem::path(folder.path()) / "config.json";
    std::filesystem::remove(file);
    app->Shutdown();
    EXPECT_EQ(configuration->GetAppConfig().GetAppPos().GetX(), 123);
    EXPECT_EQ(configuration->GetAppConfig().GetAppPos().GetY(), 45);
    EXPECT_TRUE(std::filesystem::exists(file));
}

// The window's place on a screen the size of a desktop's (the offscreen one is smaller than the
// main window's onboarding page, where no stored position could fit).
class TarvoAppPlacementTest : public TarvoAppTest {
protected:
    void SetUp() override {
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        if (corvane::test::GuiOnXvfb({1920, 1080, 24, {}}) == nullptr) {
            GTEST_SKIP() << "needs its own process with an X server";
        }
        TarvoAppTest::SetUp();
    }
};

TEST_F(TarvoAppPlacementTest, TheShownMainWindowGoesToItsStoredPositionOnce) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    // Inside the test screen (1920 x 1080) with the window's onboarding page (1218 x 720).
    configuration->GetAppConfig().GetAppPos().SetX(100);
    configuration->GetAppConfig().GetAppPos().SetY(40);
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetMainWindow() != nullptr; }));
    EXPECT_EQ(configuration->GetAppConfig().GetAppPos().GetX(), 100) << "kept at start-up";
    Invoke(*app, "ShowMainWindow");
    Invoke(*app, "OnUpdate");
    EXPECT_EQ(app->GetMainWindow()->position(), QPoint(100, 40));
    // Moved by the user afterwards: later ticks leave it where it is.
    app->GetMainWindow()->setPosition(300, 50);
    Invoke(*app, "OnUpdate");
    EXPECT_EQ(app->GetMainWindow()->position(), QPoint(300, 50));
}

TEST_F(TarvoAppPlacementTest, AStoredPositionOutsideTheScreensIsForgotten) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto& position = configuration->GetAppConfig().GetAppPos();
    position.SetX(5000);
    position.SetY(100);
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetMainWindow() != nullptr; }));
    EXPECT_EQ(position.GetX(), std::numeric_limits<int>::min()) << "back to no stored position";
    EXPECT_EQ(position.GetY(), std::numeric_limits<int>::min());
    Invoke(*app, "ShowMainWindow");
    Invoke(*app, "OnUpdate");
    EXPECT_TRUE(QRect(QPoint(0, 0), QSize(1920, 1080)).contains(app->GetMainWindow()->geometry()))
        << "the window stays reachable";
}

TEST_F(TarvoAppTest, TheUpdatePumpSavesTheConfigurationOnlyWhenAValueChanged) {
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->IsInitialized(); }));
    const auto file = std::filesystem::path(folder.path()) / "config.json";
    Invoke(*app, "OnUpdate");
    std::filesystem::remove(file);
    Invoke(*app, "OnUpdate");
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
    configuration->GetAppConfig().SetLanguage(3);
    Invoke(*app, "OnUpdate");
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(TarvoAppTest, WithoutASystemTrayClosingTheMainWindowQuits) {
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetMainWindow() != nullptr; }));
    Invoke(*app, "ShowMainWindow");
    QTimer::singleShot(0, [&] { app->GetMainWindow()->close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    // OnQuit ends the event loop with the ordinary quit (code 0), not the watchdog's 7.
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(TarvoAppTest, ACaptureErrorStopsTheSessionOnTheGuiThread) {
    configuration->GetAppConfig().SetAgreement(true);
    configuration->GetAppConfig().SetStartSyncAtStartup(true);
    configuration->GetAppConfig().SetSyncStartupMode(3);
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetStreaming(); }));
    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
    std::thread([&] { fakes.capturer->onError(static_cast<ScreenCapture::CaptureError>(7)); }).join();
    EXPECT_TRUE(app->GetStreaming()) << "nothing changes before the pump runs";
    EXPECT_TRUE(ProcessUntil([&] { return !app->GetStreaming(); }));
    ASSERT_EQ(streaming.count(), 1);
    EXPECT_EQ(streaming.first().at(0).value<SyncReason>(), SyncReason::ErrorInvalidDisplay);
    EXPECT_TRUE(fakes.journal.Has("light: Deactivate async"));
}

// What an earlier failed attempt left (a search that found nothing, an internal error) does not keep
// the program disconnected when a later contact reaches the bridge, whichever road it took.
TEST_F(TarvoAppTest, AContactThatReachesTheBridgeConnectsWhateverAnEarlierAttemptLeft) {
    using Message = qirstream::FeedbackMessage;
    struct Case {
        const char* what;
        std::vector<Message::Id> failedAttempt;
        Message::RequestType contact;
        Message::Id reached;
    };
    const Case cases[] = {
        {"a search that found nothing, then a connect", {Message::ID_START_SEARCHING,
             Message::ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, Message::ID_DONE_ACTION_REQUIRED,
             Message::ID_NO_BRIDGE_FOUND}, Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_COMPLETED},
        {"a search that found nothing, then a connect by address", {Message::ID_START_SEARCHING,
             Message::ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, Message::ID_DONE_ACTION_REQUIRED,
             Message::ID_NO_BRIDGE_FOUND}, Message::REQUEST_TYPE_CONNECT_IP, Message::ID_BRIDGE_CONNECTED},
        {"an internal error, then a connect", {Message::ID_DONE_ACTION_REQUIRED, Message::ID_INTERNAL_ERROR},
            Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_COMPLETED},
    };
    configuration->GetAppConfig().SetAgreement(true);
    auto& fakes = Fakes();
    Start(fakes);
    ASSERT_TRUE(ProcessUntil([&] { return app->GetConnected(); }));
    auto unreachable = test::FakeLightApi::ConnectedBridge();
    unreachable->SetIsValidIp(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& light = *fakes.lightApi;
        light.Deliver(Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_DISCONNECTED, unreachable);
        ASSERT_FALSE(app->GetConnected());
        light.Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_USERPROCEDURE_STARTED, unreachable);
        for (const auto id : c.failedAttempt) {
            light.Deliver(Message::REQUEST_TYPE_CONNECT, id, unreachable);
        }
        light.Deliver(Message::REQUEST_TYPE_CONNECT, Message::ID_USERPROCEDURE_FINISHED, unreachable);
        ASSERT_FALSE(app->GetConnected()) << "the failed attempt";
        light.Deliver(c.contact, Message::ID_USERPROCEDURE_STARTED);
        light.Deliver(c.contact, c.reached);
        EXPECT_TRUE(app->GetConnected());
        light.Deliver(c.contact, Message::ID_USERPROCEDURE_FINISHED);
    }
}

TEST_F(TarvoAppTest, PreInitNeedsASharedOwner) {
    auto& fakes = Fakes();
    TarvoApp unowned(fakes.Make());
    EXPECT_THROW(unowned.PreInit(configuration, nullptr, true, false), std::bad_weak_ptr);
}

}  // namespace
}  // namespace Corvane

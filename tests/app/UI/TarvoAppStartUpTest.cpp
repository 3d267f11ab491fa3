#include "common/app/AppFakes.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/PlatformAppHelpers.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/UserMessageManager.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/files/ScratchFolder.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>

#include <filesystem>

namespace Corvane {
namespace {

using test::FakeEnvironment;

void Invoke(TarvoApp& app, const char* slot) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&app, slot, Qt::DirectConnection)) << slot;
}

class TarvoAppStartUpTest : public ::testing::Test {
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

    void Start(bool silent = true) {
        app = std::make_shared<TarvoApp>(fakes.Make());
        ASSERT_TRUE(app->PreInit(configuration, nullptr, silent, false));
    }

    void StartAndInitialise(bool silent = true) {
        Start(silent);
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized(); }));
    }

    // The engine's root context, found through the loaded splash window.
    static QQmlContext* RootContext() {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (QQmlContext* context = QQmlEngine::contextForObject(window)) {
                while (context->parentContext() != nullptr) {
                    context = context->parentContext();
                }
                return context;
            }
        }
        return nullptr;
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<Config::Configuration> configuration;
    FakeEnvironment fakes;
    std::shared_ptr<TarvoApp> app;
};

TEST_F(TarvoAppStartUpTest, PreInitPublishesTheViewModelsAndEmptyLists) {
    Start();
    QQmlContext* context = RootContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->contextProperty("tarvo").value<QObject*>(), app.get());
    for (const char* name : {"settings", "usrmsg", "musicConfig", "sceneCardController"}) {
        EXPECT_NE(context->contextProperty(name).value<QObject*>(), nullptr) << name;
    }
    const QVariant scenes = context->contextProperty("modelScene");
    EXPECT_TRUE(scenes.isValid());
    EXPECT_EQ(scenes.value<QObject*>(), nullptr);
    EXPECT_EQ(context->contextProperty("modelBridge").value<QObject*>(), nullptr);
    const QVariant areas = context->contextProperty("modelEntertainmentArea");
    ASSERT_TRUE(areas.isValid());
    EXPECT_TRUE(areas.value<QList<QObject*>>().isEmpty());
}

TEST_F(TarvoAppStartUpTest, TheUserMessagesAreRegisteredInTheirOrder) {
    Start();
    auto* messages = app->findChild<UserMessageManager*>();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->GetErrorText(0), "L-Access denied, please try to run the app with elevated privilege.");
    EXPECT_EQ(messages->GetErrorText(3), "L-Unknown error!");
    EXPECT_EQ(messages->GetErrorText(9), "L-Bridge not found.");
    EXPECT_TRUE(messages->GetErrorText(16).contains("\"Let Windows decide\""));
    EXPECT_EQ(messages->GetErrorText(21), "L-A critical gpu error happened while running AI.");
    EXPECT_EQ(messages->GetErrorText(22), "This is a test message");
    // The AI tracker helper's warning comes first: it is registered when the helper is made.
    EXPECT_TRUE(messages->GetWarningText(0).startsWith("L-Switching to default display since a.i."));
    EXPECT_TRUE(messages->GetWarningText(1).startsWith("L-%s may not be reachable"));
    EXPECT_TRUE(messages->GetWarningText(2).startsWith("L-Tarvo is trying to capture"));
}

TEST_F(TarvoAppStartUpTest, ASilentStartShowsNoSplashButLoadsBothLoaderScreens) {
    Start(true);
    EXPECT_FALSE(app->GetShowSplash());
    int loaded = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        loaded += window->isVisible() ? 100 : 1;
    }
    EXPECT_GE(loaded, 2) << "splash and update window exist";
    EXPECT_LT(loaded, 100) << "none is shown";
}

TEST_F(TarvoAppStartUpTest, TheMainInitialisationMakesTheNamedTimers) {
    StartAndInitialise();
    struct Row {
        const char* name;
        int interval;
        bool running;
    };
    const Row rows[] = {
        {"UpdateTimer", 33, true},
        {"OverlayTimer", 1, false},
        {"BrightnessUpdateTimer", 500, false},
        {"LastCheckForUpdateTimer", 60000, true},
        {"AutoCheckForUpdateTimer", 86400000, true},
        {"StatsTimer", 60000, true},
        {"CaptureBlockTimer", 1000, false},
        {"CrashDumpUploadTimer", 1000, true},
        {"ScreenSaverCheckTimer", 2000, false},
        {"ReconnectTimer", static_cast<int>(configuration->GetAppConfig().GetReconnect()), false},
    };
    for (const auto& row : rows) {
        auto* timer = app->findChild<QTimer*>(row.name);
        ASSERT_NE(timer, nullptr) << row.name;
        EXPECT_EQ(timer->interval(), row.interval) << row.name;
        EXPECT_EQ(timer->isActive(), row.running) << row.name;
    }
    EXPECT_NE(app->findChild<QTimer*>("CaptureTimer"), nullptr);
}

// No client of the peripherals' lighting service is installed here: the general preferences do
// not offer the Corsair switch, even when the stored setting has it on.
TEST_F(TarvoAppStartUpTest, WithoutAnInstalledClientTheCorsairSwitchIsNotOffered) {
    configuration->GetAppConfig().SetCorsairIntegration(true);
    StartAndInitialise();
    auto* preferences = app->findChild<GeneralPreferences*>();
    ASSERT_NE(preferences, nullptr);
    EXPECT_FALSE(preferences->property("corsairAvailable").toBool());
    EXPECT_FALSE(preferences->property("corsairEnabled").toBool());
    EXPECT_FALSE(preferences->property("razerAvailable").toBool());
}

TEST_F(TarvoAppStartUpTest, AFirstStartBeginsOnboardingWithoutConnecting) {
    configuration->GetAppConfig().SetAgreement(false);
    StartAndInitialise();
    EXPECT_EQ(app->GetOnboardingStep(), 0);
    EXPECT_FALSE(fakes.journal.Has("light: Connect async"));
}

TEST_F(TarvoAppStartUpTest, ThePushLinkStepIsSkippedWhenPairedAndOneAreaFinishesOnboarding) {
    configuration->GetAppConfig().SetAgreement(false);
    StartAndInitialise();
    fakes.lightApi->connected = true;
    app->SetConnected(true);
    app->SetTermsAccepted(true);
    QSignalSpy stepChanges(app.get(), &TarvoApp::OnboardingStepChanged);
    app->SetOnboardingStep(2);
    // Paired: step 3, and with exactly one area the onboarding ends at once.
    EXPECT_EQ(app->GetOnboardingStep(), -1);
    EXPECT_EQ(stepChanges.count(), 1);
    EXPECT_TRUE(configuration->GetAppConfig().GetAgreement());

    app->SetOnboardingStep(-1);
    EXPECT_EQ(stepChanges.count(), 1) << "the same step again says nothing";
}

TEST_F(TarvoAppStartUpTest, ThePreviousRunsCrashReportIsSentOnlyOnceTheTermsAreAccepted) {
    configuration->GetAppConfig().SetAgreement(false);
    StartAndInitialise();
    auto* timer = app->findChild<QTimer*>("CrashDumpUploadTimer");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !timer->isActive(); }));
    EXPECT_EQ(fakes.onlineServices->crashDumpClient->uploads, 0) << "sent before the terms were accepted";
    app->SetOnboardingStep(-1);
    EXPECT_EQ(fakes.onlineServices->crashDumpClient->uploads, 0) << "the onboarding cannot finish unticked";
    EXPECT_FALSE(configuration->GetAppConfig().GetAgreement());

    app->SetTermsAccepted(true);
    app->SetOnboardingStep(-1);
    EXPECT_EQ(fakes.onlineServices->crashDumpClient->uploads, 1) << "not sent once they were";
    app->SetOnboardingStep(0);
    app->SetOnboardingStep(-1);
    EXPECT_EQ(fakes.onlineServices->crashDumpClient->uploads, 1) << "one upload per run";
}

TEST_F(TarvoAppStartUpTest, ThePushLinkStepRestartsTheCountdownAndTwoAreasWaitForAChoice) {
    configuration->GetAppConfig().SetAgreement(false);
    StartAndInitialise();
    app->SetBridgeButtonTimer(0.4f);
    app->SetOnboardingStep(2);
    EXPECT_EQ(app->GetOnboardingStep(), 2);
    EXPECT_FLOAT_EQ(app->GetBridgeButtonTimer(), 1.0f);

    fakes.lightApi->connected = true;
    fakes.lightApi->areaCount = 2;
    app->SetOnboardingStep(3);
    EXPECT_EQ(app->GetOnboardingStep(), 3);
    EXPECT_FALSE(configuration->GetAppConfig().GetAgreement());
}

TEST_F(TarvoAppStartUpTest, AfterASilentStartTheFirstActivationIsPassedOver) {
    StartAndInitialise(true);
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    emit application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(app->GetMainWindow()->isVisible());
    emit application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(app->GetMainWindow()->isVisible());
    EXPECT_EQ(app->GetApplicationActive(), 1);
}

TEST_F(TarvoAppStartUpTest, ShowingTheWindowDuringTheSplashOnlyMarksTheProgramActive) {
    StartAndInitialise(false);
    ASSERT_TRUE(app->GetShowSplash());
    QSignalSpy activeChanges(app.get(), &TarvoApp::ApplicationActiveChanged);
    Invoke(*app, "ShowMainWindow");
    Invoke(*app, "ShowMainWindow");
    EXPECT_FALSE(app->GetMainWindow()->isVisible());
    EXPECT_EQ(app->GetApplicationActive(), 1);
    EXPECT_EQ(activeChanges.count(), 1);
}

TEST_F(TarvoAppStartUpTest, WithCloseButtonTerminateClosingTheWindowQuits) {
    StartAndInitialise();
    configuration->GetAppConfig().SetCloseButtonTerminate(true);
    Invoke(*app, "ShowMainWindow");
    QTimer::singleShot(0, [&] { app->GetMainWindow()->close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(TarvoAppStartUpTest, MovingTheWindowStoresItsPositionWhenTheMoveEnds) {
    StartAndInitialise();
    Invoke(*app, "ShowMainWindow");
    app->GetMainWindow()->setPosition(40, 30);
    Invoke(*app, "OnMainWindowStartMoving");
    Invoke(*app, "OnMainWindowStopMoving");
    EXPECT_EQ(configuration->GetAppConfig().GetAppPos().GetX(), 40);
    EXPECT_EQ(configuration->GetAppConfig().GetAppPos().GetY(), 30);
}

}  // namespace
}  // namespace Corvane

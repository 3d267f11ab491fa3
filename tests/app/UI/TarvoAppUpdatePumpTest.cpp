#include "common/app/AppFakes.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/TarvoApp.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

namespace Corvane {
namespace {

void Tick(TarvoApp& app) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&app, "OnUpdate", Qt::DirectConnection));
}

// The pump on an application whose terms were never accepted: onboarding runs, nothing connects
// by itself.
class TarvoAppUpdatePumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        folder = std::filesystem::temp_directory_path() /
                 ("corvane-pump-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        configuration = Config::CreateDefaultConfiguration(folder.string());
        configuration->GetAppConfig().SetAgreement(false);
        app = std::make_shared<TarvoApp>(fakes.Make());
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized(); }));
        // The pump runs here tick by tick.
        app->GetUpdateTimer()->stop();
    }

    void TearDown() override {
        app->Shutdown();
        app.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::shared_ptr<Config::Configuration> configuration;
    test::FakeEnvironment fakes;
    std::shared_ptr<TarvoApp> app;
};

TEST_F(TarvoAppUpdatePumpTest, ThePushLinkCountdownFallsEachTickAndEndsTheStepAtZero) {
    app->SetOnboardingStep(2);
    ASSERT_FLOAT_EQ(app->GetBridgeButtonTimer(), 1.0f);
    Tick(*app);
    // 33 ms of a 30-second countdown.
    EXPECT_NEAR(app->GetBridgeButtonTimer(), 1.0f - 33.0f / 30000.0f, 1e-6);
    EXPECT_EQ(app->GetOnboardingStep(), 2);

    app->SetBridgeButtonTimer(0.0015f);
    Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), 2);
    const size_t entriesBefore = fakes.journal.Entries().size();
    Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), 1) << "back to the search when nobody pressed the button";
    EXPECT_FLOAT_EQ(app->GetBridgeButtonTimer(), 0.0f);
    EXPECT_TRUE(app->GetPushLinkTimedOut()) << "the page says why";
    // The step's new search: the light API is asked to connect again.
    EXPECT_TRUE(app->GetSearching());
    const auto entries = fakes.journal.Entries();
    EXPECT_NE(std::find(entries.begin() + static_cast<std::ptrdiff_t>(entriesBefore), entries.end(),
                        "light: Connect async"),
              entries.end());
    // Leaving the page clears the message.
    app->SetOnboardingStep(2);
    EXPECT_FALSE(app->GetPushLinkTimedOut());
}

// A busy machine delivers the ticks late: the countdown follows the time that passed, so that
// "30 seconds" are 30 seconds.
TEST_F(TarvoAppUpdatePumpTest, ThePushLinkCountdownCountsTheTimeOfALateTick) {
    app->SetOnboardingStep(2);
    Tick(*app);
    const float afterFirstTick = app->GetBridgeButtonTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Tick(*app);
    // At least the 600 ms slept (one tick's 33 ms would be 0.0011).
    EXPECT_LE(app->GetBridgeButtonTimer(), afterFirstTick - 600.0f / 30000.0f);
    EXPECT_EQ(app->GetOnboardingStep(), 2);
}

TEST_F(TarvoAppUpdatePumpTest, OnceConnectedTheSearchGoesToTheAreaChoiceAndOneAreaFinishes) {
    app->SetTermsAccepted(true);
    ASSERT_FALSE(fakes.journal.Has("light: Connect async"));
    app->SetOnboardingStep(1);
    // The step's search asks the bridge to connect; its connection procedure has not ended yet.
    EXPECT_TRUE(fakes.journal.Has("light: Connect async"));
    const auto procedure = std::exchange(fakes.lightApi->queued, {});
    ASSERT_FALSE(procedure.empty());
    fakes.lightApi->connected = false;
    Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), 1) << "not connected yet";

    // The bridge's connection procedure ends connected.
    fakes.lightApi->areaCount = 2;
    fakes.lightApi->connected = true;
    fakes.lightApi->queued = procedure;
    Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), 3) << "two areas: the user chooses";
    Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), 3);

    fakes.lightApi->areaCount = 1;
    Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), -1);
    EXPECT_TRUE(configuration->GetAppConfig().GetAgreement());
}

TEST_F(TarvoAppUpdatePumpTest, APairingDuringTheSearchWaitsForTheTermsAndThenForConnect) {
    app->SetOnboardingStep(1);
    fakes.lightApi->areaCount = 1;
    fakes.lightApi->connected = true;
    app->SetConnected(true);
    for (int i = 0; i < 5; ++i) Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), 1) << "paired, but the terms are not accepted";
    app->SetOnboardingStep(-1);
    EXPECT_EQ(app->GetOnboardingStep(), 1) << "the onboarding cannot finish without them";
    EXPECT_FALSE(configuration->GetAppConfig().GetAgreement());

    // Ticking alone does not move on: the pairing happened before it, Connect takes it.
    app->SetTermsAccepted(true);
    for (int i = 0; i < 5; ++i) Tick(*app);
    EXPECT_EQ(app->GetOnboardingStep(), 1);
    app->SetOnboardingStep(2);
    EXPECT_EQ(app->GetOnboardingStep(), -1) << "paired, one area: done";
    EXPECT_TRUE(configuration->GetAppConfig().GetAgreement());
}

TEST(TarvoAppPanels, APanelColourSetsItsGlowAndPlateAndNotifiesChangesOnly) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    TarvoApp app(TarvoAppEnvironment{});
    QSignalSpy glow(&app, &TarvoApp::MiddleGlowColorChanged);
    QSignalSpy plate(&app, &TarvoApp::MiddlePlateColorChanged);
    QSignalSpy left(&app, &TarvoApp::LeftGlowColorChanged);
    app.SetPanelColors(1, 1.0, 0.5, 0.0);
    EXPECT_EQ(app.GetMiddleGlowColor(), QColor(255, 128, 0));
    EXPECT_EQ(app.GetMiddlePlateColor(), QColor(255, 128, 0));
    app.SetPanelColors(1, 1.0, 0.5, 0.0);
    // Less than one 8-bit step is no change the screen could show.
    app.SetPanelColors(1, 1.0, 0.5005, 0.001);
    EXPECT_EQ(glow.count(), 1);
    EXPECT_EQ(plate.count(), 1);
    EXPECT_EQ(left.count(), 0);
    // Any other index is the right panel.
    app.SetPanelColors(7, 0.0, 0.0, 1.0);
    EXPECT_EQ(app.GetRightPlateColor(), QColor(0, 0, 255));
}

}  // namespace
}  // namespace Corvane

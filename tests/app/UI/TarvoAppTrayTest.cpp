#include "common/app/AppFakes.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/App/TarvoApp.h"
#include "tests/common/app/GuiOnXvfb.h"
#include "FakeTray.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QImage>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

#include <cstdlib>

namespace Corvane {
namespace {

// The program on a desktop with a notification area: closing the window keeps it in the tray.
class TarvoAppTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        if (corvane::test::GuiOnXvfb({1280, 800, 24, {}}) == nullptr) {
            GTEST_SKIP() << "needs its own process with an X server";
        }
        tray = std::make_unique<corvane::test::FakeTray>();
        ASSERT_TRUE(tray->owned);
        ASSERT_TRUE(TestQt::RunEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        folder = std::filesystem::temp_directory_path() /
                 ("corvane-tray-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        configuration = Config::CreateDefaultConfiguration(folder.string());
        auto environment = fakes.Make();
        environment.isSystemTrayAvailable = [] { return true; };
        app = std::make_shared<TarvoApp>(std::move(environment));
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized(); }));
    }

    void TearDown() override {
        if (app) {
            app->Shutdown();
        }
        app.reset();
        std::filesystem::remove_all(folder);
    }

    void ShowAndClose() {
        ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "ShowMainWindow", Qt::DirectConnection));
        ASSERT_TRUE(app->GetMainWindow()->isVisible());
        app->GetMainWindow()->close();
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !app->GetMainWindow()->isVisible(); }));
    }

    std::unique_ptr<corvane::test::FakeTray> tray;
    std::filesystem::path folder;
    std::shared_ptr<Config::Configuration> configuration;
    test::FakeEnvironment fakes;
    std::shared_ptr<TarvoApp> app;
};

TEST_F(TarvoAppTrayTest, TheFirstCloseExplainsTheTrayOnceAndTheProgramKeepsRunning) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    configuration->GetAppConfig().SetShowFirstTimeNotifTray(true);
    // The first start's pages show: the settings the notice's click asks for open all the same.
    ASSERT_EQ(app->GetOnboardingStep(), 0);
    bool quit = false;
    const auto connection =
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] { quit = true; });

    // The X tray's icon shows the notice as its own balloon message.
    ShowAndClose();
    QWidget* balloon = corvane::test::ShownBalloon();
    ASSERT_NE(balloon, nullptr) << "the first close said nothing";
    EXPECT_TRUE(corvane::test::BalloonTexts(balloon).contains("L-Information"));
    EXPECT_TRUE(corvane::test::BalloonTexts(balloon).contains(
        "L-The program will keep running in the system tray. To terminate the program, choose Quit in the context "
        "menu of the Qir menu bar item."))
        << corvane::test::BalloonTexts(balloon).join(" | ").toStdString();
    EXPECT_FALSE(configuration->GetAppConfig().GetShowFirstTimeNotifTray());
    EXPECT_EQ(app->GetApplicationActive(), 0);
    // A click on it shows the window with the messages.
    QTest::mouseClick(balloon, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] {
        return app->GetMainWindow()->isVisible() && app->GetOpenSettings() &&
               app->GetSettingsScreen() == UIType::Messaging;
    }));
    ASSERT_TRUE(TestQt::RunEventsUntil([] { return corvane::test::ShownBalloon() == nullptr; }));

    // The balloon shows at once, inside the close: the second close shows none.
    app->GetMainWindow()->close();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !app->GetMainWindow()->isVisible(); }));
    EXPECT_EQ(corvane::test::ShownBalloon(), nullptr) << "said once";
    TestQt::RunEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(quit);
    EXPECT_FALSE(app->IsQuitting());
    QObject::disconnect(connection);
}

// Pixels of the icon, drawn over a panel of the given grey, that stand out from that panel.
int PixelsStandingOut(const QIcon& icon, int panelGrey) {
    QImage panel(22, 22, QImage::Format_RGB32);
    panel.fill(QColor(panelGrey, panelGrey, panelGrey));
    QPainter painter(&panel);
    painter.drawPixmap(0, 0, icon.pixmap(22, 22));
    painter.end();
    int standingOut = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            standingOut += std::abs(qGray(panel.pixel(x, y)) - panelGrey) >= 100 ? 1 : 0;
        }
    }
    return standingOut;
}

TEST_F(TarvoAppTrayTest, TheTrayIconReadsOnDarkAndLightPanels) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto* icon = app->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_FALSE(icon->icon().isNull());
    // A glyph of a few dozen pixels must show on both kinds of panel.
    EXPECT_GE(PixelsStandingOut(icon->icon(), 0x20), 30) << "dark panel";
    EXPECT_GE(PixelsStandingOut(icon->icon(), 0xf0), 30) << "light panel";
}

TEST_F(TarvoAppTrayTest, WithCloseButtonTerminateTheTrayIconGoesAndTheProgramQuits) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    configuration->GetAppConfig().SetCloseButtonTerminate(true);
    auto* icon = app->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "ShowMainWindow", Qt::DirectConnection));
    QTimer::singleShot(0, [&] { app->GetMainWindow()->close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(icon->isVisible());
}

}  // namespace
}  // namespace Corvane

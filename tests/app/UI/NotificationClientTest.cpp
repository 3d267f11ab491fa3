#include "Source/UI/NotificationClient.h"
#include "tests/common/app/GuiOnXvfb.h"
#include "tests/common/dbus/NotificationService.h"
#include "tests/common/dbus/PrivateSessionBus.h"
#include "FakeTray.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UI {
namespace {

using corvane::test::BalloonTexts;
using corvane::test::FakeTray;
using corvane::test::ShownBalloon;

QIcon LampIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::yellow);
    return QIcon(pixmap);
}

class NotificationClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        // The desktop's session bus is a private one, where only the test's services run.
        ASSERT_TRUE(bus.Start(std::chrono::seconds(5))) << bus.Output();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
        if (corvane::test::GuiOnXvfb({1280, 800, 24, {}}) == nullptr) {
            GTEST_SKIP() << "needs its own process with an X server";
        }
    }

    // An error message on the client without an icon, whose click and answer are kept below.
    void ShowError(NotificationClient& client, const std::string& message) {
        client.ShowNotification(
            "Error", message, 1, 10000, [this](const std::string& data) { clicks.push_back(data); }, message,
            [this](bool taken) { shown.push_back(taken); });
    }

    corvane::test::PrivateSessionBus bus;
    // The click data of each callback called, and the service's answer to each message.
    std::vector<std::string> clicks;
    std::vector<bool> shown;
};

TEST_F(NotificationClientTest, WithATrayTheMessageIsShownAndAClickCallsTheNewestCallback) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    FakeTray tray;
    ASSERT_TRUE(tray.owned);
    ASSERT_TRUE(TestQt::RunEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    QSystemTrayIcon icon(LampIcon());
    icon.show();
    const auto client = CreateNotificationClient(&icon);

    std::vector<std::string> clicks;
    client->ShowNotification("First", "Older message", 0, 10000,
                             [&](const std::string& data) { clicks.push_back("first " + data); }, "one");
    client->ShowNotification("Information", "The program keeps running in the tray.", 1, 10000,
                             [&](const std::string& data) { clicks.push_back("second " + data); }, "two");
    ASSERT_TRUE(TestQt::RunEventsUntil([] { return ShownBalloon() != nullptr; }));
    QWidget* balloon = ShownBalloon();
    EXPECT_TRUE(BalloonTexts(balloon).contains("Information")) << BalloonTexts(balloon).join(" | ").toStdString();
    EXPECT_TRUE(BalloonTexts(balloon).contains("The program keeps running in the tray."));

    QTest::mouseClick(balloon, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, std::vector<std::string>{"second two"});
}

TEST_F(NotificationClientTest, WithoutATrayNothingIsShownAndNothingIsCalled) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QSystemTrayIcon icon(LampIcon());
    icon.show();
    const auto client = CreateNotificationClient(&icon);
    bool clicked = false;
    client->ShowNotification("Information", "Nobody sees this", 2, 10000, [&](const std::string&) { clicked = true; },
                             "data");
    QTest::qWait(50);
    EXPECT_EQ(ShownBalloon(), nullptr);
    EXPECT_FALSE(clicked);
}

// An icon outside an X tray (shown by a D-Bus tray host, or by none) hands its messages to the
// desktop's notification service, says whether the service took each, and a click on any of them
// calls the newest callback.
TEST_F(NotificationClientTest, OutsideAnXTrayTheDesktopsServiceShowsTheMessageAndAClickCallsTheNewestCallback) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    corvane::test::NotificationService service;
    ASSERT_TRUE(service.Start(bus.Address()));
    QSystemTrayIcon icon(LampIcon());
    icon.show();
    const auto client = CreateNotificationClient(&icon);

    std::vector<std::string> clicks;
    std::vector<bool> shown;
    client->ShowNotification("First", "Older message", 0, 10000,
                             [&](const std::string& data) { clicks.push_back("first " + data); }, "one",
                             [&](bool taken) { shown.push_back(taken); });
    client->ShowNotification("Information", "The program keeps running in the tray.", 1, 10000,
                             [&](const std::string& data) { clicks.push_back("second " + data); }, "two",
                             [&](bool taken) { shown.push_back(taken); });
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<bool>{true, true}));
    EXPECT_EQ(service.shown,
              (std::vector<std::string>{"First: Older message", "Information: The program keeps running in the tray."}));
    EXPECT_EQ(ShownBalloon(), nullptr);

    ASSERT_TRUE(service.Click(1));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, std::vector<std::string>{"second two"});
}

// A desktop without a notification service, or one that refuses the message, shows nothing: the
// caller learns that it was not shown.
TEST_F(NotificationClientTest, AMessageNoServiceTookIsReportedNotShown) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    QSystemTrayIcon icon(LampIcon());
    icon.show();
    const auto client = CreateNotificationClient(&icon);
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "a refusing service" : "no service");
        corvane::test::NotificationService service(refusing);
        if (refusing) {
            ASSERT_TRUE(service.Start(bus.Address()));
        }
        std::optional<bool> shown;
        client->ShowNotification("Information", "Nobody sees this", 0, 10000, [](const std::string&) {}, "",
                                 [&](bool taken) { shown = taken; });
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return shown.has_value(); }));
        EXPECT_FALSE(*shown);
        EXPECT_TRUE(service.shown.empty());
        EXPECT_EQ(service.refused.size(), refusing ? 1u : 0u);
    }
}

// Without a tray the program makes no icon: its messages still reach the desktop's service, and a
// click on one calls the callback as a click on a balloon does. Before Init a message is dropped.
TEST_F(NotificationClientTest, WithoutAnIconTheDesktopsServiceShowsTheMessageAndBeforeInitItIsDropped) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    corvane::test::NotificationService service;
    ASSERT_TRUE(service.Start(bus.Address()));
    NotificationClient client;
    ShowError(client, "Dropped");
    EXPECT_EQ(shown, std::vector<bool>{false});

    client.Init(nullptr);
    ShowError(client, "Bridge disconnected.");
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(service.shown, std::vector<std::string>{"Error: Bridge disconnected."});
    EXPECT_EQ(ShownBalloon(), nullptr);
    ASSERT_TRUE(service.Click(1));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, std::vector<std::string>{"Bridge disconnected."});
}

// A click that reaches the program before the service's answer with the notice's id (a user quick
// to click, a program busy when the notice appeared) still calls the callback; a click meanwhile on
// another program's notice does not.
TEST_F(NotificationClientTest, AClickHeardBeforeTheServiceAnsweredCountsOnceTheAnswerGivesItsNotice) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    corvane::test::NotificationService service;
    ASSERT_TRUE(service.Start(bus.Address()));
    NotificationClient client;
    client.Init(nullptr);

    service.beforeTheAnswer = [&](uint id) { service.Click(id + 100); };
    ShowError(client, "Another program's notice is clicked.");
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return shown.size() == 1; }));
    service.beforeTheAnswer = [&](uint id) { service.Click(id); };
    ShowError(client, "Bridge disconnected.");
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks, std::vector<std::string>{"Bridge disconnected."});
    EXPECT_EQ(shown, (std::vector<bool>{true, true}));
}

TEST(NotificationClientIcons, TheTypeChoosesThePicture) {
    NotificationClient client;
    // Information, error, and warning for every other value.
    EXPECT_EQ(&client.IconForType(1), &client.IconForType(1));
    EXPECT_NE(&client.IconForType(0), &client.IconForType(1));
    EXPECT_NE(&client.IconForType(1), &client.IconForType(2));
    EXPECT_NE(&client.IconForType(0), &client.IconForType(2));
    EXPECT_EQ(&client.IconForType(2), &client.IconForType(7));
    EXPECT_EQ(&client.IconForType(2), &client.IconForType(-1));
}

}  // namespace
}  // namespace UI

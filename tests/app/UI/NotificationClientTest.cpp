#include "Source/UI/NotificationClient.h"
#include "tests/common/app/GuiOnXvfb.h"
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

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace UI {
namespace {

using corvane::test::FakeTray;

// The balloon the tray icon shows a message in (Qt's own widget when the tray is an XEmbed one).
QWidget* ShownBalloon() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (std::strcmp(widget->metaObject()->className(), "QBalloonTip") == 0 && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QStringList Texts(QWidget* balloon) {
    QStringList texts;
    for (QLabel* label : balloon->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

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
        if (corvane::test::GuiOnXvfb({1280, 800, 24, {}}) == nullptr) {
            GTEST_SKIP() << "needs its own process with an X server";
        }
    }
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
    EXPECT_TRUE(Texts(balloon).contains("Information")) << Texts(balloon).join(" | ").toStdString();
    EXPECT_TRUE(Texts(balloon).contains("The program keeps running in the tray."));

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

TEST_F(NotificationClientTest, BeforeInitOrWithoutAnIconAMessageIsDropped) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    FakeTray tray;
    ASSERT_TRUE(TestQt::RunEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    NotificationClient client;
    bool clicked = false;
    client.ShowNotification("Title", "Dropped", 0, 10000, [&](const std::string&) { clicked = true; }, "data");
    client.Init(nullptr);
    client.ShowNotification("Title", "Dropped", 0, 10000, [&](const std::string&) { clicked = true; }, "data");
    QTest::qWait(50);
    EXPECT_EQ(ShownBalloon(), nullptr);
    EXPECT_FALSE(clicked);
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

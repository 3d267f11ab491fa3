// The first close to the tray on a desktop whose notification service is missing, or refuses the
// notice: the program keeps asking for the notice (config.json) and says it at the next close that
// a service takes, in the user's language. The machine has a notification service installed, which
// the test's session bus must not start in place of the test's own.

#include "common/dbus/InstalledService.h"
#include "common/dbus/NotificationService.h"
#include "common/qt/EventLoop.h"
#include "common/walk/Catalogue.h"
#include "common/walk/TrayMenuFixture.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNotTaken = "The desktop's notification service did not take the notice";

class TrayNoticeWalk : public TrayMenuFixture {
protected:
    bool NoticeStillAskedFor() const {
        const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
        return config["App"].toObject()["ShowFirstTimeNotifTray"].toBool();
    }

    // The notice as the desktop shows it ("summary: body") in the walk's language.
    std::string Notice() const {
        const auto tr = [&](const char* source) {
            return ShownText(QStringLiteral("Corvane::TarvoApp"), QString::fromLatin1(source), LanguageCode())
                .toStdString();
        };
        return tr("L-Information") + ": " +
               tr("L-The program will keep running in the system tray. To terminate the program, choose Quit in the "
                  "context menu of the Qir menu bar item.");
    }

    // Whether the session bus would start a notification service of the system's when asked.
    bool BusStartsANotificationService() const {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(sessionBus->Address()),
                                                            QStringLiteral("corvane-test-activatable"));
        const auto names = bus.interface() ? bus.interface()->activatableServiceNames().value() : QStringList();
        QDBusConnection::disconnectFromBus(QStringLiteral("corvane-test-activatable"));
        return names.contains(QStringLiteral("org.freedesktop.Notifications"));
    }

    // The window back from the tray with the menu's Show.
    void ShowTheWindow() {
        const auto show = WaitForEntry("L-&Show", true);
        ASSERT_TRUE(show && ClickEntry(*show));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !MainWindow().empty(); }, 10s))
            << "Show did not bring the window back";
        ASSERT_TRUE(LookUntil([](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 30s));
    }

    // A close that no service takes the notice of: the log says so and config.json still asks for it.
    void CloseUntaken(size_t untakenSoFar) {
        ASSERT_NO_FATAL_FAILURE(CloseTheWindowWithItsButton());
        ASSERT_TRUE(WaitForLog(kNotTaken, 20s, untakenSoFar + 1)) << ProgramOutput();
        EXPECT_TRUE(NoticeStillAskedFor()) << "config.json no longer asks for a notice nobody saw";
    }

    // On the machine's service path before the rig starts its bus.
    const InstalledService machineNotifications{"org.freedesktop.Notifications"};
};

TEST_P(TrayNoticeWalk, ANoticeNoServiceTookIsSaidAtTheNextCloseThatOneTakes) {
    ASSERT_FALSE(BusStartsANotificationService()) << "the session bus would start a notification service";
    RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheTrayMenu(client, next));
    ASSERT_TRUE(ShowsTheMainMenu());
    ASSERT_TRUE(NoticeStillAskedFor());

    // No notification service on the desktop.
    ASSERT_NO_FATAL_FAILURE(CloseUntaken(0));

    // A service that refuses the notice.
    ASSERT_NO_FATAL_FAILURE(ShowTheWindow());
    auto refusing = std::make_unique<NotificationService>(true);
    ASSERT_TRUE(refusing->Start(sessionBus->Address()));
    ASSERT_NO_FATAL_FAILURE(CloseUntaken(1));
    EXPECT_EQ(refusing->refused, std::vector<std::string>{Notice()});
    refusing.reset();

    // One that takes it: the notice is said once, and config.json stops asking for it.
    ASSERT_NO_FATAL_FAILURE(ShowTheWindow());
    NotificationService taking;
    ASSERT_TRUE(taking.Start(sessionBus->Address()));
    ASSERT_NO_FATAL_FAILURE(CloseTheWindowWithItsButton());
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !taking.shown.empty(); }, 20s)) << ProgramOutput();
    EXPECT_EQ(taking.shown, std::vector<std::string>{Notice()});
    EXPECT_TRUE(WaitUntil([&] { return !NoticeStillAskedFor(); }, 10s)) << "config.json still asks for the notice";
    EXPECT_FALSE(machineNotifications.Started()) << "the session bus started the machine's notification service";
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, TrayNoticeWalk,
                         ::testing::Values(Walk{"EnglishTrayNotice", 0, 0}, Walk{"GermanTrayNotice", 2, 0}), WalkName);

}  // namespace
}  // namespace corvane::test::walk

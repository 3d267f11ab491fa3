// A desktop with a notification service but no system tray: the program makes no tray icon, and
// its notices still reach the service in the user's language, the update found at start-up as the
// bridge's loss; a click on a notice brings the window forward from behind another program's, as a
// click on a tray balloon does. In English and German, with a window manager that gives windows the
// focus.

#include "common/app/ForegroundWindow.h"
#include "common/app/ProgramAnalyticsPeer.h"
#include "common/app/ProgramUpdatePeer.h"
#include "common/dbus/NotificationService.h"
#include "common/qt/EventLoop.h"
#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"
#include "common/walk/UpdateOffer.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

class NoticesWithoutTrayWalk : public ScreenWalkFixture {
protected:
    NoticesWithoutTrayWalk() { options.windowManager = true; }

    void SetUp() override {
        ScreenWalkFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        updateService = StartUpdatePeer(*this);
        ASSERT_TRUE(updateService) << "the test PKI could not be made";
        updateService->SetUpdateAnswer(200, kUpdateOffered);
        // The desktop: a notification service, no tray host.
        ASSERT_TRUE(notifications.Start(sessionBus->Address()));
        analytics = StartAnalyticsPeer(*this);
        ASSERT_TRUE(analytics);
    }

    // A notice as the service shows it ("summary: body") in the walk's language.
    std::string Notice(const char* titleContext, const char* title, const QString& body) const {
        return (ShownText(QString::fromLatin1(titleContext), QString::fromLatin1(title), LanguageCode()) + ": " + body)
            .toStdString();
    }

    // The id the service gave the notice once it showed it; 0 when it did not within the time.
    uint WaitForNotice(const std::string& notice, std::chrono::milliseconds timeout) {
        WaitUntil([&] { return notifications.IdOf(notice) != 0; }, timeout);
        return notifications.IdOf(notice);
    }

    // Another program's window takes the focus, and the program reports that it went to the
    // background (only then are its errors told by the desktop).
    void PutAnotherWindowInFront() {
        const size_t inBackground = AnalyticsEventsOfType(*analytics, "application_background").size();
        other = std::make_unique<ForegroundWindow>();
        ASSERT_TRUE(other->Open(scratch / "apps", "vlc", "clip.mkv"));
        ASSERT_EQ(display.run({"xdotool", "windowactivate", "--sync", other->WindowId()}), 0);
        ASSERT_NE(FocusOf(display).pid, std::to_string(program.Pid()));
        ASSERT_TRUE(WaitUntil(
            [&] { return AnalyticsEventsOfType(*analytics, "application_background").size() > inBackground; }, 30s))
            << ProgramOutput();
    }

    // A click on the notice: the program's window has the focus again.
    void ClickBringsTheWindowForward(uint notice) {
        ASSERT_TRUE(notifications.Click(notice));
        const std::string pid = std::to_string(program.Pid());
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(display).pid == pid; }, 10s))
            << "after a click on notice " << notice << " the focus is on window " << FocusOf(display).window
            << " of process " << FocusOf(display).pid << "\n"
            << ProgramOutput();
        other.reset();
    }

    std::unique_ptr<corvane::peer::OnlinePeer> updateService;
    std::unique_ptr<corvane::peer::OnlinePeer> analytics;
    NotificationService notifications;
    std::unique_ptr<ForegroundWindow> other;
};

TEST_P(NoticesWithoutTrayWalk, EveryNoticeReachesTheNotificationServiceAndItsClickBringsTheWindowForward) {
    // Installed as the system's package installs it: an update found is told, never installed.
    Command command;
    command.launcher = WithTheProgramFolderReadOnly();
    ASSERT_TRUE(StartWithTheProbe(command)) << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();

    // The update found at start-up, told in the update screen's words.
    const std::string update = Notice(
        "Corvane::TarvoApp", "L-Information",
        ShownText(QStringLiteral("SCREEN_CheckForUpdates"), QStringLiteral("L-Update available! (%1)"), LanguageCode())
            .arg(QStringLiteral("9.9.9")));
    const uint updateNotice = WaitForNotice(update, 30s);
    ASSERT_NE(updateNotice, 0u) << "the service showed " << ::testing::PrintToString(notifications.shown) << "\n"
                                << ProgramOutput();

    // The bridge stops answering while another program is in front.
    ASSERT_NO_FATAL_FAILURE(PutAnotherWindowInFront());
    ASSERT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/*","action":"reset"})").status, 200);
    ASSERT_EQ(SimulatorControl("POST", "/control/eventstream/reset").status, 200);
    const std::string lost = Notice(
        "Corvane::UserMessageManager", "L-Error",
        ShownText(QStringLiteral("Corvane::TarvoApp"), QStringLiteral("L-Bridge disconnected."), LanguageCode()));
    const uint lostNotice = WaitForNotice(lost, 50s);
    ASSERT_NE(lostNotice, 0u) << "the service showed " << ::testing::PrintToString(notifications.shown) << "\n"
                              << ProgramOutput();
    ASSERT_NO_FATAL_FAILURE(ClickBringsTheWindowForward(lostNotice));
    // An error's click opens the messages.
    EXPECT_TRUE(LookUntil([](const ItemTree& t) { return FindShown(t, Type("SCREEN_Messaging")) != nullptr; }, 20s))
        << ProgramOutput();

    // A click on the older notice brings the window forward too.
    ASSERT_NO_FATAL_FAILURE(PutAnotherWindowInFront());
    ASSERT_NO_FATAL_FAILURE(ClickBringsTheWindowForward(updateNotice));
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, NoticesWithoutTrayWalk,
                         ::testing::Values(Walk{"EnglishNoticesWithoutTray", 0, 0},
                                           Walk{"GermanNoticesWithoutTray", 2, 0}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk

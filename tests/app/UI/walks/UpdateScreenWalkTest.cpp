// The check-for-updates screen of an installation the package manager updates (the program's folder
// read-only), against the loopback update service: after an update was found, and after an
// up-to-date check, the service is stopped and "Check for update" clicked; the first failed click
// says that the check failed and at what time it was tried. The update found at start-up is told
// by a desktop notice. In English and German.

#include "common/app/ProgramUpdatePeer.h"
#include "common/dbus/NotificationService.h"
#include "common/qt/EventLoop.h"
#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"
#include "common/walk/TrayHost.h"
#include "common/walk/UpdateOffer.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

class UpdateScreenWalk : public ScreenWalkFixture {
protected:
    void SetUp() override {
        ScreenWalkFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        updateService = StartUpdatePeer(*this);
        ASSERT_TRUE(updateService) << "the test PKI could not be made";
        // The desktop: a tray and a notification service.
        ASSERT_TRUE(tray.Start(sessionBus->Address()));
        ASSERT_TRUE(notifications.Start(sessionBus->Address()));
    }

    // A text of the screen's catalogue in the walk's language with its %1 filled in.
    QString Screen(const char* source, const QString& argument = {}) const {
        const QString text =
            ShownText(QStringLiteral("SCREEN_CheckForUpdates"), QString::fromLatin1(source), LanguageCode());
        return argument.isEmpty() ? text : text.arg(argument);
    }

    // Starts the program of the read-only installation and opens the check-for-updates screen.
    void OpenTheUpdateScreen() {
        Command command;
        command.launcher = WithTheProgramFolderReadOnly();
        ASSERT_TRUE(StartWithTheProbe(command)) << ProgramOutput();
        ASSERT_TRUE(ShowsTheMainMenu())
            << ProgramOutput();
        ASSERT_TRUE(Perform(WalkedScreen{"Settings", {Click(Id("settingsButton"))}, Type("MENU_Settings"),
                                         std::nullopt, {}, {}, {}, false}));
        const Locator screen = Type("SCREEN_CheckForUpdates");
        ASSERT_TRUE(Perform(WalkedScreen{"SettingsCheckForUpdates",
                                         {Click(With("ITEM_ButtonSettings", "settingsId", 5))}, screen, std::nullopt,
                                         {}, {}, {}, false}));
        ASSERT_TRUE(LookUntil([&](const ItemTree& t) { return FindShown(t, screen) != nullptr; }));
    }

    // The status line as the screen shows it now.
    std::string Status() {
        const auto tree = Look();
        const TreeItem* status = tree ? FindShown(*tree, Named("updateStatus")) : nullptr;
        return status ? status->text : std::string();
    }

    // The service stopped, one click on "Check for update": the screen (checked as the walks check
    // every screen) says at once that the check failed and when it was tried; the status line stays.
    void FirstFailedCheckSaysSo(const char* name, const std::string& status) {
        updateService.reset();
        // The settings menu beside the screen is the main walk's to check (scrolled from its top);
        // here it stands scrolled to the entry.
        const auto before = Look();
        ASSERT_TRUE(before);
        const TreeItem* menu = FindShown(*before, Locator{"QQuickFlickable", {}, "list", {}, {}, "MENU_Settings"});
        ASSERT_NE(menu, nullptr);
        walkedLists.insert(menu->key);
        std::string config = ConfigText();
        const WalkedScreen failed{name, {Click(Named("updateAction"))}, Named("failedAttempt"), std::nullopt, {}, {}};
        ASSERT_TRUE(WalkTo(failed, config, 30s)) << "the first failed check says nothing\n" << ProgramOutput();
        const auto tree = Look();
        ASSERT_TRUE(tree);
        const TreeItem* attempt = FindShown(*tree, Named("failedAttempt"));
        ASSERT_NE(attempt, nullptr);
        const QStringList around = Screen("L-Tried at %1: the update service could not be reached.").split("%1");
        ASSERT_EQ(around.size(), 2);
        const QRegularExpression pattern("^" + QRegularExpression::escape(around[0]) + "(\\d\\d:\\d\\d:\\d\\d)" +
                                         QRegularExpression::escape(around[1]) + "$");
        const auto match = pattern.match(QString::fromStdString(attempt->text));
        ASSERT_TRUE(match.hasMatch()) << attempt->text;
        const int secondsAgo = QTime::fromString(match.captured(1), "hh:mm:ss").secsTo(QTime::currentTime());
        EXPECT_LE(std::abs(secondsAgo), 120) << "tried at " << match.captured(1).toStdString();
        EXPECT_EQ(FindShown(*tree, Named("updateStatus"))->text, status);
    }

    std::unique_ptr<corvane::peer::OnlinePeer> updateService;
    TrayHost tray;
    NotificationService notifications;
};

TEST_P(UpdateScreenWalk, AfterAnUpdateWasFoundTheFirstFailedCheckSaysSoAndWhen) {
    updateService->SetUpdateAnswer(200, kUpdateOffered);
    ASSERT_NO_FATAL_FAILURE(OpenTheUpdateScreen());
    // The update found at start-up was told by the desktop, in the user's language and in the
    // screen's words.
    const std::string told =
        (ShownText(QStringLiteral("Corvane::TarvoApp"), QStringLiteral("L-Information"), LanguageCode()) + ": " +
         Screen("L-Update available! (%1)", "9.9.9"))
            .toStdString();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !notifications.shown.empty(); }, 10s)) << ProgramOutput();
    EXPECT_EQ(notifications.shown, std::vector<std::string>{told});
    const std::string found = Screen("L-Update available! (%1)", "9.9.9").toStdString();
    ASSERT_EQ(Status(), found);
    ASSERT_NO_FATAL_FAILURE(FirstFailedCheckSaysSo("UpdateKnownCheckFailed", found));
}

TEST_P(UpdateScreenWalk, AfterAnUpToDateCheckTheFirstFailedCheckSaysSoAndWhen) {
    ASSERT_NO_FATAL_FAILURE(OpenTheUpdateScreen());
    // The program's version, in the status line's parentheses.
    const auto version = QRegularExpression("\\(([^()]+)\\)$").match(QString::fromStdString(Status())).captured(1);
    ASSERT_EQ(Status(), Screen("L-Up to date (%1)", version).toStdString());
    ASSERT_NO_FATAL_FAILURE(FirstFailedCheckSaysSo("UpToDateCheckFailed", Screen("L-Could not check for updates (%1)", version).toStdString()));
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, UpdateScreenWalk,
                         ::testing::Values(Walk{"EnglishUpdateScreen", 0, 0}, Walk{"GermanUpdateScreen", 2, 0}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk

// The tray menu, read and clicked as the desktop's tray host does it over D-Bus.

#include "common/dbus/NotificationService.h"
#include "common/qt/EventLoop.h"
#include "common/walk/Catalogue.h"
#include "common/walk/TrayMenuFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// The tray menu as the desktop's tray host shows it: every entry in the user's language, and a
// click on each does what it says.
class TrayMenuWalk : public TrayMenuFixture {};

TEST_P(TrayMenuWalk, EveryEntryOfTheTrayMenuIsInTheUsersLanguageAndDoesWhatItSays) {
    corvane::test::RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheTrayMenu(client, next));

    // Connected and not syncing: Show, Stop light sync (off), Start light sync, Quit, in the
    // catalogue's words of the user's language.
    const auto start = WaitForEntry("L-&Start light sync", true);
    std::vector<std::string> labels;
    for (const TrayEntry& entry : Menu())
        labels.push_back(entry.separator ? "----" : entry.label.toStdString() + (entry.enabled ? "" : " (off)"));
    ASSERT_TRUE(start) << testing::PrintToString(labels);
    const auto show = Entry(Menu(), "L-&Show");
    const auto quit = Entry(Menu(), "L-&Quit");
    const auto stop = Entry(Menu(), "L-&Stop light sync");
    ASSERT_TRUE(show && quit && stop) << testing::PrintToString(labels);
    EXPECT_FALSE(stop->enabled);
    if (LanguageCode() != "en") {
        EXPECT_NE(WithoutMnemonic(start->label, '_'), QStringLiteral("Start light sync"));
    }

    // Start light sync: the session runs; Stop light sync: it ends.
    ASSERT_TRUE(ClickEntry(*start));
    EXPECT_TRUE(WaitForStatus(client, next, [](const corvane::test::ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    const auto stopNow = WaitForEntry("L-&Stop light sync", true);
    ASSERT_TRUE(stopNow) << "Stop light sync did not become usable while syncing";
    EXPECT_FALSE(Entry(Menu(), "L-&Start light sync")->enabled);
    ASSERT_TRUE(ClickEntry(*stopNow));
    EXPECT_TRUE(WaitForStatus(client, next, [](const corvane::test::ProgramStatus& s) { return s.state != "syncing"; }))
        << ProgramOutput();
    EXPECT_TRUE(WaitForEntry("L-&Start light sync", true));

    // The window closed with its own button (the program stays in the tray), then Show brings it back.
    ASSERT_NO_FATAL_FAILURE(CloseTheWindowWithItsButton());
    ASSERT_TRUE(ClickEntry(*show));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !MainWindow().empty(); }, 10s))
        << "Show did not bring the window back";

    // Quit ends the program the ordinary way.
    ASSERT_TRUE(ClickEntry(*quit));
    const auto exitCode = program.WaitForExit(30s);
    ASSERT_TRUE(exitCode.has_value()) << "Quit did not end the program\n" << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
}

// The first close of the window to the tray says so, as a notice of the desktop in the user's
// language, and config.json remembers that it was said.
TEST_P(TrayMenuWalk, TheFirstCloseToTheTraySaysSoInTheUsersLanguage) {
    corvane::test::NotificationService notifications;
    ASSERT_TRUE(notifications.Start(sessionBus->Address()));
    ASSERT_TRUE(host.Start(sessionBus->Address()));
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !host.items.empty(); }, 30s))
        << "no tray icon registered with the host\n"
        << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu());
    const auto firstCloseNotice = [&] {
        const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
        return config["App"].toObject()["ShowFirstTimeNotifTray"].toBool();
    };
    ASSERT_TRUE(firstCloseNotice());

    ASSERT_NO_FATAL_FAILURE(CloseTheWindowWithItsButton());
    TestQt::RunEventsUntil([&] { return !notifications.shown.empty(); }, 10s);
    // A message the language's table lacks shows in English ("Information" is German too).
    const auto tr = [&](const char* source) {
        const QString context = QStringLiteral("Corvane::TarvoApp");
        const QString text = CatalogueText(context, QString::fromLatin1(source), LanguageCode());
        return (text.isEmpty() ? CatalogueText(context, QString::fromLatin1(source), "en") : text).toStdString();
    };
    const std::vector<std::string> said{tr("L-Information") + ": " +
                                        tr("L-The program will keep running in the system tray. To terminate the "
                                           "program, choose Quit in the context menu of the Qir menu bar item.")};
    EXPECT_EQ(notifications.shown, said) << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return !firstCloseNotice(); }, 10s)) << "config.json still asks for the notice";
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, TrayMenuWalk,
                         ::testing::Values(Walk{"EnglishTrayMenu", 0, 0}, Walk{"GermanTrayMenu", 2, 0}), WalkName);

}  // namespace
}  // namespace corvane::test::walk

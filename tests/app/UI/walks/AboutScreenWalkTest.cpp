// The About screen and the developer options.

#include "common/sim/ChildProcess.h"
#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"

#include <gtest/gtest.h>

#include <QTextDocumentFragment>
#include <QUrl>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// The About screen in the user's language: its legal line is the catalogue's, and its "Open Source
// Licences" opens the licences page shipped with the program, through the desktop's opener (here a
// stand-in xdg-open that writes down what it is asked to open). The developer options name the
// capture the session takes: the X11 grab under the rig's X server. From the build, and (as root)
// installed into a prefix with the build folder hidden, also one whose path holds a blank and a
// letter outside ASCII.
class AboutScreenWalk : public ScreenWalkFixture {
protected:
    bool Installed() const { return GetParam().part >= 2; }
    std::string Prefix() const { return scratch / (GetParam().part == 3 ? "Corvane für alle" : "prefix"); }

    void SetUp() override {
        ScreenWalkFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (Installed()) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "hiding the build folder needs a mount namespace (root)";
            const auto install = corvane::test::ChildProcess::run(
                {CORVANE_CMAKE_COMMAND, "--install", CORVANE_BINARY_DIR, "--prefix", Prefix()});
            ASSERT_EQ(install.exit_code, 0) << install.output;
        }
        const std::string opener = scratch / "opener";
        std::filesystem::create_directories(opener);
        corvane::test::ScratchFolder::write(opener + "/xdg-open",
                                            "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + OpenedList() + "\"\n");
        std::filesystem::permissions(opener + "/xdg-open", std::filesystem::perms::owner_all);
        SetEnv("PATH", opener + ":" + std::getenv("PATH"));
    }

    std::string OpenedList() const { return scratch / "opened"; }

    // The program (the build's, or the installed one with the build hidden) with the probe.
    bool Start() {
        if (!Installed())
            return StartWithTheProbe();
        probe.Attach();
        return StartProgram(
            ProgramRig::Command{ProgramRig::WithTheBuildFolderHidden(), Prefix() + "/bin/Corvane", {}});
    }
    // Where the licences page must be.
    std::string LicencesPage() const {
        const std::string prefix = Installed() ? Prefix() : std::string(CORVANE_BINARY_DIR);
        return std::filesystem::weakly_canonical(prefix + "/share/Corvane/LICENSES.html").string();
    }

    static QString PlainText(const std::string& richText) {
        return QTextDocumentFragment::fromHtml(QString::fromStdString(richText)).toPlainText().trimmed();
    }
};

TEST_P(AboutScreenWalk, TheAboutScreenIsInTheUsersLanguageAndOpensTheShippedLicences) {
    ASSERT_TRUE(Start()) << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu()) << ProgramOutput();
    std::string config = ConfigText();
    const auto entry = [](int section) { return With("ITEM_ButtonSettings", "settingsId", section); };
    ASSERT_TRUE(WalkTo({"SettingsAbout",
                        {Click(Id("settingsButton")), Click(entry(6))},
                        Type("SCREEN_AboutThisApp"),
                        std::nullopt,
                        {},
                        {},
                        {},
                        false},
                       config));
    auto tree = Look();
    ASSERT_TRUE(tree);

    // The legal line, as the catalogue of the language gives it.
    const QString legalSource = QStringLiteral(
        "L-<font face='%1'>©</font> Dravlen. Corvane and Qir are trademarks of Dravlen. All rights "
        "reserved.");
    const QString wanted = CatalogueText(QStringLiteral("SCREEN_AboutThisApp"), legalSource, LanguageCode());
    EXPECT_FALSE(wanted.isEmpty()) << "the legal line is no text of the " << LanguageCode() << " catalogue";
    if (const TreeItem* legal = FindShown(*tree, Named("legalNotice")); legal == nullptr)
        ADD_FAILURE() << "no legal line on the About screen";
    else
        EXPECT_EQ(PlainText(legal->text), PlainText(wanted.toStdString())) << legal->text;

    // The licences link opens the page shipped beside the program, which holds the licences.
    const TreeItem::Link* licences = nullptr;
    for (const TreeItem& item : tree->items) {
        for (const TreeItem::Link& link : item.links) {
            if (item.shown && link.url.find("LICENSES.html") != std::string::npos)
                licences = &link;
        }
    }
    ASSERT_NE(licences, nullptr) << "no licences link on the About screen";
    ASSERT_TRUE(Pointer(*tree, licences->press, true));
    std::string opened;
    WaitUntil(
        [&] {
            opened = corvane::test::ScratchFolder::read(OpenedList());
            return !opened.empty();
        },
        10s);
    EXPECT_FALSE(opened.empty()) << "the click on " << licences->url << " opened nothing\n" << ProgramOutput();
    EXPECT_EQ(QUrl(QString::fromStdString(opened).trimmed()).toLocalFile().toStdString(), LicencesPage()) << opened;
    EXPECT_NE(corvane::test::ScratchFolder::read(LicencesPage()).find("Third-party material"), std::string::npos)
        << LicencesPage();

    // Five clicks on the logo, then the developer options: the capture the X11 session takes.
    PointerAway(*tree);
    ASSERT_TRUE(WalkTo({"DeveloperOptionsEntry",
                        {Click(Named("aboutLogo"), 5)},
                        entry(11),
                        std::nullopt,
                        {"App/DeveloperMode"},
                        {},
                        {},
                        false},
                       config));
    ASSERT_TRUE(WalkTo({"SettingsDeveloperOptions",
                        {Click(entry(11))},
                        Type("SCREEN_DeveloperOptions"),
                        std::nullopt,
                        {},
                        {},
                        {},
                        false},
                       config));
    tree = Look();
    ASSERT_TRUE(tree);
    const TreeItem* method = FindShown(*tree, Locator{"QQuickText", {}, "title", {}, {}, "captureModeList"});
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(PlainText(method->text).toStdString(), "X11");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, AboutScreenWalk,
                         ::testing::Values(Walk{"EnglishFromTheBuild", 0, 1}, Walk{"GermanFromTheBuild", 2, 1},
                                           Walk{"GermanInstalled", 2, 2},
                                           Walk{"EnglishInstalledWhereThePathHasABlank", 0, 3}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk

// The capture debug view, through beta access.

#include "common/app/OnlinePeerFixture.h"
#include "common/qt/EventLoop.h"
#include "common/walk/TrayMenuFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// A beta user in developer mode whose beta access the beta-access service (the online peer, reached
// through the update base) confirms: the developer options show the beta group, and the tray menu
// the debug windows' entries, whose "Show Debug Image Window" opens the capture debug view.
class CaptureDebugViewWalk : public TrayMenuFixture {
protected:
    void SetUp() override {
        TrayMenuFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string pki = corvane::test::OnlinePkiDir();
        ASSERT_FALSE(pki.empty()) << "the test PKI could not be made";
        peer = corvane::test::MakeOnlinePeer(pki, "", "");
        peer->SetBetaAnswer(200, R"({"beta":true})");
        // By name: the peer's certificate is for localhost.
        SetEnv("CORVANE_UPDATE_BASE", "https://localhost:" + std::to_string(peer->HttpsPort()));
        SetEnv("CORVANE_UPDATE_ROOTS", pki + "/root-p256.pem");
    }

    void EditConfiguration(rapidjson::Document& config) override {
        TrayMenuFixture::EditConfiguration(config);
        config["App"]["BetaUser"].SetBool(true);
        config["App"]["DeveloperMode"].SetBool(true);
    }

    // A developer entry of the menu (its text is English in every language).
    std::optional<TrayEntry> DeveloperEntry(const QString& text) {
        std::optional<TrayEntry> found;
        TestQt::RunEventsUntil(
            [&] {
                for (const TrayEntry& entry : Menu()) {
                    if (entry.visible && entry.enabled && WithoutMnemonic(entry.label, '_') == text)
                        found = entry;
                }
                return found.has_value();
            },
            30s);
        return found;
    }

    // Whether the program shows a window of that title.
    bool WindowShown(const std::string& title) const {
        std::string windows;
        display.run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program.Pid()), "--name",
                     "^" + title + "$"},
                    &windows);
        return !windows.empty();
    }

    std::unique_ptr<corvane::peer::OnlinePeer> peer;
};

TEST_P(CaptureDebugViewWalk, ABetaUsersDeveloperModeOpensTheCaptureDebugView) {
    corvane::test::RemoteClient client;
    size_t next = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithTheTrayMenu(client, next));
    ASSERT_EQ(peer->Requests("/default/lomrBetaWhitelist").size(), 1u)
        << "the beta query did not reach the beta-access service\n"
        << ProgramOutput();

    // The developer options with the beta group, walked and checked as the other screens are.
    ASSERT_TRUE(LookUntil([&](const ItemTree& t) { return FindShown(t, Type("MENU_MainMenu")) != nullptr; }, 60s))
        << ProgramOutput();
    Pause(1s);
    std::string config = ConfigText();
    // The settings open on their first entry, where their list is walked from its top.
    ASSERT_TRUE(WalkTo(
        {"SettingsBridges", {Click(Id("settingsButton"))}, Type("SCREEN_QirBridge"), Type("MENU_MainMenu"), {}, {}},
        config));
    ASSERT_TRUE(WalkTo({"SettingsDeveloperOptionsBetaAccess",
                        {Click(With("ITEM_ButtonSettings", "settingsId", 11))},
                        Named("betaGroup"),
                        std::nullopt,
                        {},
                        {}},
                       config));

    // A Video session gives the view a picture; the tray entry opens it.
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    const auto showImage = DeveloperEntry(QStringLiteral("Show Debug Image Window"));
    ASSERT_TRUE(showImage) << "no capture debug view in the tray menu";
    EXPECT_FALSE(WindowShown("Screen capture"));
    ASSERT_TRUE(ClickEntry(*showImage));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return WindowShown("Screen capture"); }, 10s))
        << "the capture debug view did not open\n"
        << ProgramOutput();
    Pause(2s);
    SaveScreenshot(std::string("capture-debug-view-") + GetParam().name + ".png");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, CaptureDebugViewWalk,
                         ::testing::Values(Walk{"EnglishCaptureDebugView", 0, 0}, Walk{"GermanCaptureDebugView", 2, 0}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk

// The feedback form, as a settings screen and as the popup after a sync session: four stars, a
// click in the middle of the comment box, the comment typed, Submit; the analytics service receives
// the comment. In English and German, with a window manager that gives the window the keyboard.

#include "common/app/ProgramAnalyticsPeer.h"
#include "common/walk/ScreenWalkFixture.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <memory>
#include <string>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kComment = "Lovely lights, thank you";

class FeedbackWalk : public ScreenWalkFixture {
protected:
    FeedbackWalk() { options.windowManager = true; }

    void SetUp() override {
        ScreenWalkFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        analytics = StartAnalyticsPeer(*this);
        ASSERT_TRUE(analytics) << "the test PKI could not be made";
        // Any sync session earns the popup's question.
        SetEnv("CORVANE_FEEDBACK_SESSION_SECONDS", "0");
    }

    void EditConfiguration(rapidjson::Document& config) override {
        ScreenWalkFixture::EditConfiguration(config);
        // Enough sessions in every mode for the popup to ask.
        for (auto& sessions : config["App"]["Feedback"]["FeedbackSyncSession"].GetArray())
            sessions.SetUint(5);
    }

    // Clicks the located item and waits until `shows` is shown.
    void ClickTo(const char* name, const Locator& target, const Locator& shows, std::chrono::milliseconds timeout = 10s) {
        ASSERT_TRUE(Perform(WalkedScreen{name, {Click(target)}, shows, std::nullopt, {}, {}, {}, false}));
        ASSERT_TRUE(LookUntil([&](const ItemTree& t) { return FindShown(t, shows) != nullptr; }, timeout))
            << name << ": " << shows.Name() << " did not show";
    }

    // Four stars, a click in the middle of the comment box, the comment typed and Submit; the
    // picture of the typed comment is saved under the form's name.
    void RateCommentAndSubmit(const std::string& form) {
        const Locator fourthStar = With("ITEM_RateStar", "index", 3);
        ASSERT_NO_FATAL_FAILURE(ClickTo("FourStars", fourthStar, fourthStar));
        const auto tree = Look();
        ASSERT_TRUE(tree);
        const TreeItem* comment = FindShown(*tree, Named("comment"));
        ASSERT_NE(comment, nullptr) << "no comment box";
        // The box is the comment's scrolling view, whatever part of it the text area covers.
        const TreeItem* box = tree->Item(comment->flickable);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(Pointer(*tree, box->rect.center(), true));
        ASSERT_EQ(display.run({"xdotool", "type", "--delay", "40", kComment}), 0);
        const std::string left = std::to_string(1000 - std::string(kComment).size());
        const auto typed = LookUntil(
            [&](const ItemTree& t) {
                const TreeItem* shown = FindShown(t, Named("comment"));
                return shown != nullptr && shown->text == kComment;
            },
            10s);
        ASSERT_TRUE(typed) << "what was typed after a click in the middle of the box did not reach it";
        SavePicture(*typed, form + "CommentTyped");
        bool counted = false;
        for (const TreeItem& item : typed->items)
            counted = counted || (item.shown && item.isText && item.text == left);
        EXPECT_TRUE(counted) << "the counter does not show " << left;
        PointerAway(*typed);
        ASSERT_NO_FATAL_FAILURE(ClickTo("Submitted", Named("submit"), Named("thanksPage")));
    }

    // Whether the analytics service received an event of the type carrying the comment.
    bool CommentReceived(const std::string& type) {
        return WaitUntil(
            [&] {
                for (const rapidjson::Document& event : AnalyticsEventsOfType(*analytics, type)) {
                    const auto properties = event.FindMember("event_properties");
                    if (properties != event.MemberEnd() && properties->value.IsObject() &&
                        properties->value.HasMember("feedback_message") &&
                        properties->value["feedback_message"].IsString() &&
                        properties->value["feedback_message"].GetString() == std::string(kComment))
                        return true;
                }
                return false;
            },
            30s);
    }

    std::unique_ptr<corvane::peer::OnlinePeer> analytics;
};

TEST_P(FeedbackWalk, TheSettingsFormSendsWhatWasTypedAfterAClickInTheMiddleOfTheBox) {
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu())
        << ProgramOutput();
    ASSERT_NO_FATAL_FAILURE(ClickTo("Settings", Id("settingsButton"), Type("MENU_Settings")));
    ASSERT_NO_FATAL_FAILURE(
        ClickTo("SettingsFeedback", With("ITEM_ButtonSettings", "settingsId", 8), Type("SCREEN_Feedback")));
    ASSERT_NO_FATAL_FAILURE(RateCommentAndSubmit("Settings"));
    EXPECT_TRUE(CommentReceived("feedback_generic")) << ProgramOutput();
}

TEST_P(FeedbackWalk, ThePopupAfterASyncSessionSendsWhatWasTypedAfterAClickInTheMiddleOfTheBox) {
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu());

    // A session of more than a second, started and stopped with the sync button.
    ASSERT_NO_FATAL_FAILURE(ClickTo("SyncStarted", Type("ITEM_ButtonSync"), Type("MENU_MainMenu")));
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(FramesArrive());
    ASSERT_TRUE(WaitUntil([&] { return std::chrono::steady_clock::now() - started > 1500ms; }, 10s));
    const Locator popup{"POPUP_Feedback", {}, {}, "state", QJsonValue(QStringLiteral("Open")), {}};
    ASSERT_NO_FATAL_FAILURE(ClickTo("SyncStopped", Type("ITEM_ButtonSync"), popup));
    ASSERT_NO_FATAL_FAILURE(RateCommentAndSubmit("Popup"));
    EXPECT_TRUE(CommentReceived("feedback_video")) << ProgramOutput();
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, FeedbackWalk,
                         ::testing::Values(Walk{"EnglishFeedback", 0, 0}, Walk{"GermanFeedback", 2, 0}), WalkName);

}  // namespace
}  // namespace corvane::test::walk

// The feedback form, as a settings screen and as the popup after a sync session: four stars, a
// click in the middle of the comment box, the comment typed, Submit; the analytics service receives
// the comment. In English and German, with a window manager that gives the window the keyboard.
// The feedback on a session carries the session's own figures, as the session's end reported them.

#include "common/app/ForegroundWindow.h"
#include "common/app/ProgramAnalyticsPeer.h"
#include "common/walk/Catalogue.h"
#include "common/walk/ScreenWalkFixture.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cmath>
#include <cstdio>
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

    // Moves the window to the screen's bottom right corner, beside the program's window.
    void MoveOffTheWindow(const std::string& window) {
        std::string size;
        ASSERT_EQ(display.run({"xdotool", "getdisplaygeometry"}, &size), 0);
        int width = 0;
        int height = 0;
        ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &width, &height), 2) << size;
        const WindowGeometry moving = GeometryOf(window);
        ASSERT_EQ(display.run({"xdotool", "windowmove", "--sync", window, std::to_string(width - moving.width),
                               std::to_string(height - moving.height)}),
                  0);
        const WindowGeometry moved = GeometryOf(window);
        const WindowGeometry program = GeometryOf(MainWindow());
        ASSERT_TRUE(moved.x >= program.x + program.width || moved.y >= program.y + program.height)
            << "the window at " << moved.x << "," << moved.y << " covers the program's window, which ends at "
            << program.x + program.width << "," << program.y + program.height;
    }

    // The properties of the newest event of the type that the analytics service received.
    rapidjson::Document Newest(const std::string& type) const {
        rapidjson::Document properties;
        auto events = AnalyticsEventsOfType(*analytics, type);
        if (!events.empty() && events.back().HasMember("event_properties"))
            properties.CopyFrom(events.back()["event_properties"], properties.GetAllocator());
        return properties;
    }

    std::unique_ptr<corvane::peer::OnlinePeer> analytics;
};

// A JSON value as text.
std::string Text(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// The figures a session's end and the feedback on it both carry.
constexpr const char* kSessionFigures[] = {"sync_session_length", "average_capture_fps", "app_name", "app_environment",
                                           "slowdown_ratio"};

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

TEST_P(FeedbackWalk, TheFeedbackOnASessionCarriesTheSessionsOwnFigures) {
    ASSERT_TRUE(StartWithTheProbe()) << ProgramOutput();
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu());

    // A protected stream in a browser in front for the whole session: its first sample names it.
    ForegroundWindow browser;
    ASSERT_TRUE(browser.Open(scratch / "apps", "google-chrome", "Netflix - Google Chrome"));
    const auto asked = std::chrono::steady_clock::now();
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }))
        << ProgramOutput();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(FramesArrive());
    // The warning's first sentence, logged in the user's language.
    const QString warning = ShownText(QStringLiteral("Corvane::TarvoApp"),
                                      QStringLiteral("L-Tarvo is trying to capture an application with potentially "
                                                     "protected content. Be advised that it might not work..."),
                                      LanguageCode());
    ASSERT_TRUE(WaitForLog(warning.section('.', 0, 0).toStdString(), 60s)) << ProgramOutput();
    ASSERT_TRUE(WaitUntil([&] { return std::chrono::steady_clock::now() - started > 2500ms; }, 10s));

    // Still in front, moved off the sync button, which stops the session and asks for feedback.
    ASSERT_NO_FATAL_FAILURE(MoveOffTheWindow(browser.WindowId()));
    const auto stopping = std::chrono::steady_clock::now();
    const Locator popup{"POPUP_Feedback", {}, {}, "state", QJsonValue(QStringLiteral("Open")), {}};
    ASSERT_NO_FATAL_FAILURE(ClickTo("SessionStopped", Type("ITEM_ButtonSync"), popup));
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(RateCommentAndSubmit("SessionFigures"));
    ASSERT_TRUE(CommentReceived("feedback_video")) << ProgramOutput();

    // The session's end, against what the test saw of the session.
    const rapidjson::Document stop = Newest("syncing_stop");
    ASSERT_TRUE(stop.IsObject() && stop.HasMember("sync_session_length")) << ProgramOutput();
    const auto seconds = [](auto duration) { return std::chrono::duration<double>(duration).count(); };
    EXPECT_GE(stop["sync_session_length"].GetInt64(), static_cast<int64_t>(seconds(stopping - started)) - 1);
    EXPECT_LE(stop["sync_session_length"].GetInt64(), static_cast<int64_t>(std::ceil(seconds(stopped - asked))));
    EXPECT_GT(stop["average_capture_fps"].GetInt64(), 0) << "frames reached the bridge";
    EXPECT_EQ(std::string(stop["app_name"].GetString()), "Netflix");
    EXPECT_EQ(std::string(stop["app_environment"].GetString()), "Chrome");
    EXPECT_GE(stop["slowdown_ratio"].GetInt64(), 0);
    EXPECT_LE(stop["slowdown_ratio"].GetInt64(), 100);
    EXPECT_EQ(std::string(stop["mode"].GetString()), "video");
    EXPECT_TRUE(stop["drm"].GetBool());

    // The feedback on it: the comment and each of the session's figures under its own name.
    const rapidjson::Document feedback = Newest("feedback_video");
    ASSERT_TRUE(feedback.IsObject() && feedback.HasMember("feedback_message"));
    EXPECT_EQ(std::string(feedback["feedback_message"].GetString()), kComment);
    for (const char* figure : kSessionFigures) {
        ASSERT_TRUE(feedback.HasMember(figure)) << figure;
        EXPECT_TRUE(feedback[figure] == stop[figure])
            << figure << ": " << Text(feedback[figure]) << " where the session's end had " << Text(stop[figure]);
    }
    EXPECT_EQ(feedback.MemberCount(), 1 + std::size(kSessionFigures));
    EXPECT_EQ(ProgramLog().find("does not fit"), std::string::npos) << "an event's argument of the wrong kind";
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, FeedbackWalk,
                         ::testing::Values(Walk{"EnglishFeedback", 0, 0}, Walk{"GermanFeedback", 2, 0}), WalkName);

}  // namespace
}  // namespace corvane::test::walk

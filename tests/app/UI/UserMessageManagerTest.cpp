#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include "Source/UI/AppUtil.h"
#include "Source/UI/UserMessageManager.h"
#include "UiFakes.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::UserMessageManager;
using Names = std::vector<std::string>;

namespace {

class UiUserMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        host = std::make_shared<UiTest::FakeUserMessageHost>(folder.path().toStdString());
        context = std::make_unique<QQmlContext>(TestQt::SharedQmlEngine()->rootContext());
        manager.Init(context.get(), host, notifications, executor);
        for (int i = 0; i < 10; ++i) {
            manager.AddErrorMessage(QString("Error %1").arg(i));
        }
        manager.AddWarningMessage("Switching to the default display.");
        manager.AddWarningMessage("%s may not be reachable");
    }

    QList<QObject*> Week() {
        executor->RunMainThreadTasks();
        return context.get()->contextProperty("modelWeekMessage").value<QList<QObject*>>();
    }

    QTemporaryDir folder;
    std::shared_ptr<UiTest::FakeUserMessageHost> host;
    std::shared_ptr<UiTest::FakeNotificationClient> notifications = std::make_shared<UiTest::FakeNotificationClient>();
    std::shared_ptr<Util::Executor> executor = std::make_shared<Util::Executor>();
    std::unique_ptr<QQmlContext> context;
    UserMessageManager manager;
};

}  // namespace

TEST_F(UiUserMessages, AnErrorShowsOnceUntilItsTextIsEmptied) {
    TestQt::SignalRecorder recorder(&manager);
    manager.ShowErrorMessage(9, false);
    manager.ShowErrorMessage(9, true);
    EXPECT_EQ(manager.property("errorMessage").toString(), "Error 9");
    EXPECT_EQ(Week().size(), 1);
    EXPECT_TRUE(notifications->shown.empty());

    manager.setProperty("errorMessage", "");
    manager.ShowErrorMessage(9, true);
    EXPECT_EQ(Week().size(), 2);
    ASSERT_EQ(notifications->shown.size(), 1u);
    EXPECT_EQ(notifications->shown[0].type, Corvane::OSNotificationType::Error);
    EXPECT_EQ(notifications->shown[0].durationMs, 5000);
    EXPECT_EQ(recorder.Count("ErrorMessageChanged"), 3u);
}

TEST_F(UiUserMessages, WarningArgumentsAreEscapedForRichText) {
    manager.ShowWarningMessage(1, true, {"<a href='file:///etc/passwd'>Lamp</a>"});
    const QString shown = manager.GetWarningMessage();
    EXPECT_EQ(shown, QString("&lt;a href='file:///etc/passwd'&gt;Lamp&lt;/a&gt; may not be reachable"));
    ASSERT_EQ(notifications->shown.size(), 1u);
    EXPECT_EQ(notifications->shown[0].message, "<a href='file:///etc/passwd'>Lamp</a> may not be reachable")
        << "the system notification shows plain text";
    const QList<QObject*> week = Week();
    ASSERT_EQ(week.size(), 1);
    EXPECT_EQ(week[0]->property("description").toString(), shown);

    manager.ShowWarningMessage(1, false, {"Other lamp"});
    EXPECT_EQ(manager.GetWarningMessage(), shown) << "the same warning again changes nothing";
}

TEST_F(UiUserMessages, AtMostFiveTemporaryMessagesWithUniqueIds) {
    for (int i = 0; i < 7; ++i) {
        manager.AddTempMessage("Title", QString("Message %1").arg(i), false, true);
    }
    const QList<QObject*> week = Week();
    ASSERT_EQ(week.size(), 5);
    EXPECT_EQ(week[0]->property("description").toString(), "Message 6");
    EXPECT_EQ(week[4]->property("description").toString(), "Message 2");
    QSet<QString> ids;
    for (QObject* row : week) {
        ids.insert(row->property("msgId").toString());
    }
    EXPECT_EQ(ids.size(), 5);
    EXPECT_TRUE(ids.contains("temp6"));

    // Dismissing one leaves four, and the next new one still drops nothing wrongly.
    manager.onClearMessage("temp4");
    EXPECT_EQ(Week().size(), 4);
    manager.AddTempMessage("Title", "Message 7", false, true);
    EXPECT_EQ(Week().size(), 5);
    manager.onClearMessage("unknown");
    EXPECT_EQ(Week().size(), 5);
}

TEST_F(UiUserMessages, QuotesAndBackslashesSurviveTheRecord) {
    manager.AddTempMessage("Title", "He said \"C:\\path\"\n", false, true);
    const QList<QObject*> week = Week();
    ASSERT_EQ(week.size(), 1);
    EXPECT_EQ(week[0]->property("description").toString(), "He said \"C:\\path\"\n");
    EXPECT_FALSE(week[0]->property("date").toString().isEmpty());
}

TEST_F(UiUserMessages, ClearAllEmptiesTheListAndMarksHistoryDismissed) {
    auto& history = host->configuration->GetAppConfig().GetNotificationHistory();
    history.Add(Corvane::Config::Message("temp0", false, false, false));
    manager.AddTempMessage("Title", "one", false, true);
    manager.AddTempMessage("Title", "two", false, true);
    QPointer<QObject> row = Week().at(0);
    manager.onClearAllWeekMessages();
    EXPECT_TRUE(Week().isEmpty());
    EXPECT_TRUE(row.isNull());
    EXPECT_TRUE(history[0].GetDismiss());
}

TEST_F(UiUserMessages, YesNoCallbackIsInPlaceWhenTheQuestionIsAnnounced) {
    std::vector<bool> answers;
    bool callbackSetWhenAnnounced = false;
    QObject::connect(&manager, &UserMessageManager::YesNoMessageChanged, [&] {
        QMetaObject::invokeMethod(&manager, "onYesNoMessageAnswer", Q_ARG(bool, true));
        callbackSetWhenAnnounced = !answers.empty();
    });
    manager.ShowYesNoMessage("Link the zone?", [&](bool answer) { answers.push_back(answer); });
    EXPECT_TRUE(callbackSetWhenAnnounced);
    QMetaObject::invokeMethod(&manager, "onYesNoMessageAnswer", Q_ARG(bool, false));
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(UiUserMessages, NotificationClickOpensTheWindowThenTheSettings) {
    manager.OnShowOSNotification("Info", "Text", 5000, 0, 7);
    ASSERT_EQ(notifications->shown.size(), 1u);
    notifications->shown[0].onClick("");
    executor->RunMainThreadTasks();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return host->calls.size() == 2; }, std::chrono::seconds(2)));
    EXPECT_EQ(host->calls[0].first, "ShowMainWindow");
    EXPECT_EQ(host->calls[1].first, "OpenSettings 7");
    EXPECT_GE(host->calls[1].second - host->calls[0].second, std::chrono::milliseconds(25));
}

// The program's hub reaches the manager: both forms of the signal, the shorter one opening the messages.
TEST_F(UiUserMessages, TheHubsNotificationsAreShownAndOpenTheirSection) {
    using Corvane::AppUtil;
    using Corvane::OSNotificationType;
    using Corvane::UIType;
    emit AppUtil::Instance().ShowOSNotification("Information", "Update available!", 30000,
                                                OSNotificationType::Information, UIType::CheckForUpdates);
    emit AppUtil::Instance().ShowOSNotification("Information", "Still running", 5000, OSNotificationType::Warning);
    ASSERT_EQ(notifications->shown.size(), 2u);
    EXPECT_EQ(notifications->shown[0].message, "Update available!");
    EXPECT_EQ(notifications->shown[0].durationMs, 30000);
    EXPECT_EQ(notifications->shown[1].type, OSNotificationType::Warning);
    for (const auto& shown : notifications->shown) {
        shown.onClick("");
    }
    executor->RunMainThreadTasks();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return host->calls.size() == 4; }, std::chrono::seconds(2)));
    Names opened;
    for (const auto& call : host->calls) {
        if (call.first.rfind("OpenSettings", 0) == 0)
            opened.push_back(call.first);
    }
    EXPECT_EQ(opened, (Names{"OpenSettings " + std::to_string(UIType::CheckForUpdates),
                             "OpenSettings " + std::to_string(UIType::Messaging)}));
    EXPECT_EQ(Week().size(), 2) << "the hub's notifications go to the messages too";
}

TEST_F(UiUserMessages, UnreadFalseMarksHistoryReadOnlyOnAChange) {
    auto& history = host->configuration->GetAppConfig().GetNotificationHistory();
    history.Add(Corvane::Config::Message("m1", false, false, false));
    manager.setProperty("unreadMessages", false);
    EXPECT_FALSE(history[0].GetRead());
    manager.SetUnreadMessages(true);
    manager.SetUnreadMessagesCount(3);
    TestQt::SignalRecorder recorder(&manager);
    manager.setProperty("unreadMessages", false);
    EXPECT_TRUE(history[0].GetRead());
    EXPECT_EQ(recorder.Names(), (Names{"UnreadMessagesChanged", "UnreadMessagesCountChanged"}));
}

TEST_F(UiUserMessages, CheckingForMessagesOnlyWhenEnabledAndNotStreaming) {
    host->streaming = true;
    manager.StartNotificationCheck(1800, true);
    EXPECT_EQ(host->fetches, 0);
    host->streaming = false;
    manager.StartNotificationCheck(1800, false);
    auto* timer = manager.findChild<QTimer*>("NotificationCheckTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    manager.OnCheckForNotification();
    EXPECT_EQ(host->fetches, 1);
    EXPECT_FALSE(timer->isActive());
}

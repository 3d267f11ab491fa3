#include "AppControlsRig.h"

#include "Source/UI/AppUtil.h"
#include "Source/UI/IUserMessageHost.h"

#include <QDesktopServices>
#include <QObject>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <thread>

namespace Corvane::test {
namespace {

// Stands in for the desktop's handlers of the schemes a link may carry.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

// An update service whose downloads the test drives.
class DownloadingUpdateClient : public FakeUpdateClient {
public:
    using FakeUpdateClient::FakeUpdateClient;
    void DownloadUpdate(DoneHandler onDone, ProgressHandler onProgress) override {
        ++downloads;
        done = std::move(onDone);
        progress = std::move(onProgress);
    }
    int downloads = 0;
    DoneHandler done;
    ProgressHandler progress;
};

class TarvoAppOptionsTest : public AppControlsRig {};

TEST_F(TarvoAppOptionsTest, DeveloperModeCanBeSwitchedOffForGood) {
    StartConnected();
    configuration->GetCoreConfig().SetLoggingEnabled(true);

    app->setProperty("developerMode", true);
    EXPECT_TRUE(configuration->GetAppConfig().GetDeveloperMode());
    app->setProperty("developerMode", false);
    EXPECT_FALSE(configuration->GetAppConfig().GetDeveloperMode());
    EXPECT_FALSE(configuration->GetCoreConfig().GetLoggingEnabled());

    app->setProperty("developerMode", true);  // does not turn logging on again
    EXPECT_TRUE(app->property("developerMode").toBool());
    EXPECT_FALSE(configuration->GetCoreConfig().GetLoggingEnabled());
}

TEST_F(TarvoAppOptionsTest, LinksFromTheWindowOpenOnlyOverHttpsOrAsMail) {
    StartConnected();
    UrlRecorder recorder;
    const QStringList schemes{"https", "http", "mailto", "file", "javascript", "smb"};
    for (const QString& scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
    }
    for (const char* link : {"https://dravlen.example/help", "http://dravlen.example/", "file:///etc/passwd",
                             "mailto:help@dravlen.example", "javascript:alert(1)", "smb://host/share"}) {
        QMetaObject::invokeMethod(app.get(), "onLinkActivated", Q_ARG(QString, QString::fromUtf8(link)));
    }
    for (const QString& scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    EXPECT_EQ(recorder.opened,
              (std::vector<QUrl>{QUrl("https://dravlen.example/help"), QUrl("mailto:help@dravlen.example")}));
}

TEST_F(TarvoAppOptionsTest, ACancelledSessionFeedbackIsStillMarkedAsAsked) {
    StartConnected();
    ASSERT_EQ(app->GetAppMode(), UIType::Video);
    auto& shown = configuration->GetAppConfig().GetFeedback().GetFeedbackShown();
    ASSERT_FALSE(shown[2].Get());

    QMetaObject::invokeMethod(app.get(), "onSubmitFeedback", Q_ARG(int, 4), Q_ARG(QString, "nice"), Q_ARG(bool, true),
                              Q_ARG(bool, true));
    EXPECT_TRUE(shown[2].Get());
    EXPECT_FALSE(shown[0].Get());
    EXPECT_FALSE(app->property("streamFeedbackAllowed").toBool());
}

TEST_F(TarvoAppOptionsTest, DownloadsStartOncePerRequestAndReportProgressWithoutBacklog) {
    auto client = std::make_shared<DownloadingUpdateClient>(fakes->journal, UpdateCheck::answersNoUpdate);
    fakes->onlineServices->updateClient = client;
    StartConnected(/*testMode=*/true);
    // Scoped to the test: the application outlives the test body.
    QSignalSpy progressChanges(app.get(), &TarvoApp::DownloadProgressChanged);

    app->setProperty("installingUpdate", true);
    app->setProperty("installingUpdate", true);
    EXPECT_EQ(client->downloads, 1);
    app->setProperty("installingUpdate", false);
    app->setProperty("installingUpdate", true);
    EXPECT_EQ(client->downloads, 2);

    // A burst from the downloader's thread while a progress task waits: only its first value shows.
    std::thread([&] {
        for (uint32_t percent : {10u, 11u, 12u}) client->progress(percent);
    }).join();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->property("downloadProgress").toInt() == 10; }));
    std::thread([&] { client->progress(10); }).join();  // the value shown: dropped
    std::thread([&] { client->progress(30); }).join();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->property("downloadProgress").toInt() == 30; }));
    EXPECT_EQ(progressChanges.count(), 2);

    std::thread([&] { client->done(false, ""); }).join();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->property("downloadUpdateError").toBool(); }));
    EXPECT_EQ(app->property("downloadProgress").toInt(), 30);

    app->setProperty("installingUpdate", false);  // a new request clears the error
    EXPECT_FALSE(app->property("downloadUpdateError").toBool());
    app->setProperty("installingUpdate", true);
    std::thread([&] { client->done(true, (folder / "Corvane_9.9.9.zip").string()); }).join();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->property("downloadProgress").toInt() == 100; }));
    // In test mode the installer does nothing and the program keeps running.
    EXPECT_FALSE(app->IsQuitting());
}

// The first update check of a run decides how the start-up goes on.
struct FirstCheckCase {
    const char* name;
    bool silent;
    bool notificationsWanted;
    bool available;
    bool mandatory;
    bool mainInitialisationRuns;
    bool notified;
    // The answer comes after the splash's minimum time (3 s) has passed.
    bool lateAnswer = false;
    // An installation the user cannot write: the system's package manager updates it.
    bool readOnly = false;
};

class FirstUpdateCheck : public AppControlsRig, public ::testing::WithParamInterface<FirstCheckCase> {};

TEST_P(FirstUpdateCheck, DecidesBetweenTheMainWindowAndTheUpdateWindow) {
    const FirstCheckCase& check = GetParam();
    fakes = std::make_unique<FakeEnvironment>(UpdateCheck::neverAnswers, L"1.2.3");
    auto client = std::make_shared<DownloadingUpdateClient>(fakes->journal, UpdateCheck::neverAnswers);
    fakes->onlineServices->updateClient = client;
    configuration->GetAppConfig().SetNotificationEnabled(check.notificationsWanted);
    if (check.lateAnswer)
        configuration->GetAppConfig().SetShowSplash(1000);
    std::atomic<int> notifications{0};
    const auto connection = QObject::connect(
        &AppUtil::Instance(),
        qOverload<QString, QString, int32_t, OSNotificationType, UIType::SettingsSection>(&AppUtil::ShowOSNotification),
        [&](QString, QString message, int32_t, OSNotificationType, UIType::SettingsSection section) {
            EXPECT_EQ(message, "L-Update available! 9.9.9");
            EXPECT_EQ(section, UIType::CheckForUpdates);
            ++notifications;
        });
    auto environment = fakes->Make();
    environment.canUpdateInstallation = [&check] { return !check.readOnly; };
    app = std::make_shared<TarvoApp>(environment);
    ASSERT_TRUE(app->PreInit(configuration, nullptr, check.silent, false));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return bool(client->pending); }));
    if (check.lateAnswer) {
        EXPECT_FALSE(TestQt::RunEventsUntil([&] { return app->IsInitialized(); }, std::chrono::milliseconds(3500)))
            << "the start-up waits for the first check";
    }

    std::thread([&] { client->pending(check.available, "9.9.9", check.mandatory, true); }).join();
    // The result's task decides at once: it ends the check and runs the main initialisation or not.
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !app->property("checkingForUpdate").toBool(); }));
    QObject::disconnect(connection);

    EXPECT_EQ(app->IsInitialized(), check.mainInitialisationRuns);
    EXPECT_EQ(notifications.load(), check.notified ? 1 : 0);
    EXPECT_EQ(app->property("appUpdateAvailable").toBool(), check.available);
    EXPECT_EQ(app->property("mandatoryAppUpdate").toBool(), check.mandatory);
    EXPECT_EQ(app->property("lastCheckForUpdate").toInt(), 0);
    if (!check.mainInitialisationRuns) {
        // The splash stays what remains of its minimum time, then the update window comes.
        const auto* splash = app->findChild<QTimer*>("SplashTimer");
        ASSERT_NE(splash, nullptr);
        if (check.lateAnswer) {
            // Nothing remains of it: the update window takes the splash's place at once.
            EXPECT_EQ(splash->interval(), 0);
            EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !app->property("showSplash").toBool(); }));
        } else {
            EXPECT_TRUE(splash->isActive());
        }
    }
    if (check.readOnly) {
        // Nothing is downloaded that could not be installed, so no installer ends the program.
        app->setProperty("installingUpdate", true);
        EXPECT_FALSE(app->property("installingUpdate").toBool());
        EXPECT_EQ(client->downloads, 0);
        TestQt::RunEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_FALSE(app->IsQuitting());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstUpdateCheck,
    ::testing::Values(
        FirstCheckCase{"NoUpdate", false, true, false, false, true, false},
        FirstCheckCase{"OptionalWithoutNotifications", false, false, true, false, true, false},
        FirstCheckCase{"MandatoryWithoutNotifications", false, false, true, true, false, false},
        FirstCheckCase{"OptionalWithNotifications", false, true, true, false, false, false},
        FirstCheckCase{"SilentWithNotifications", true, true, true, false, true, true},
        FirstCheckCase{"MandatoryAfterTheSplashTime", false, false, true, true, false, false, true},
        FirstCheckCase{"MandatoryOnAReadOnlyInstallation", false, false, true, true, true, false, false, true},
        FirstCheckCase{"OptionalOnAReadOnlyInstallation", false, true, true, false, true, true, false, true}),
    [](const ::testing::TestParamInfo<FirstCheckCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvane::test

#include "TarvoAppOptionsTest.moc"

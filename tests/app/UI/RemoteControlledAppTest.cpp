#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Platform/Folders.h"
#include "Source/Remote/PublicControl.h"
#include "Source/UI/AreaDataObject.h"
#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/Settings.h"
#include "Source/UI/App/TarvoApp.h"
#include "common/app/AppFakes.h"
#include "common/files/ScratchFolder.h"
#include "common/qt/EventLoop.h"
#include "common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>

#include <filesystem>

namespace {

using namespace std::chrono_literals;

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The intensity name of a preset outside Scenes mode.
const char* IntensityName(int preset) {
    switch (preset) {
        case 0: return "subtle";
        case 1: return "moderate";
        case 2: return "high";
        default: return "extreme";
    }
}

std::string Status(const char* state, const char* mode, const char* intensity, int bri) {
    return std::string("{\"event\":\"app_state_update\", \"data\":{\"state\":\"") + state + "\", \"mode\":\"" + mode +
           "\", \"intensity\":\"" + intensity + "\", \"bri\":" + std::to_string(bri) + "}}";
}

// The application object with fake services: its main initialisation makes the remote control,
// which reaches the application through its adapter.
class RemoteControlledAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        Util::SetAppDataFolderOverride(scratch / "data");
        std::filesystem::create_directories(scratch / "data");
        configuration = Corvane::Config::CreateDefaultConfiguration(scratch / "config");
        configuration->GetCoreConfig().GetAppMode().SetDefault("Video");
        configuration->GetAppConfig().SetPublicControlEnabled(true);
        port = FreePort();
        configuration->GetAppConfig().SetPublicControlPort(port);
        fakes = std::make_unique<Corvane::test::FakeEnvironment>();
        app = std::make_shared<Corvane::TarvoApp>(fakes->Make());
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized(); }));
        area = qobject_cast<Corvane::AreaDataObject*>(app->GetSelectedArea());
        ASSERT_NE(area, nullptr);
    }

    void TearDown() override {
        if (app && !app->IsQuitting()) app->Shutdown();
        app.reset();
        Util::SetAppDataFolderOverride("");
    }

    // Waits until the client has received `count` messages in all.
    bool WaitForMessages(const std::vector<std::string>& messages, size_t count) {
        return TestQt::RunEventsUntil([&] { return messages.size() >= count; }, 5s);
    }

    corvane::test::ScratchFolder scratch;
    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::unique_ptr<Corvane::test::FakeEnvironment> fakes;
    std::shared_ptr<Corvane::TarvoApp> app;
    Corvane::AreaDataObject* area = nullptr;
    quint16 port = 0;
};

}  // namespace

TEST_F(RemoteControlledAppTest, ApplicationChangesReachTheClientsAsStatusMessages) {
    ASSERT_NE(app->GetPublicControl(), nullptr);
    EXPECT_EQ(app->GetPublicControl()->ListeningPort(), port);
    EXPECT_NE(app->GetAnalyticsClient(), nullptr);

    QWebSocket client;
    std::vector<std::string> messages;
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString& message) { messages.push_back(message.toStdString()); });
    area->SetGroupBrightness(0.125f, false);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(WaitForMessages(messages, 1));
    // Video mode from the configuration with its preset, the group brightness while not syncing.
    const char* intensity = IntensityName(app->GetPreset());
    EXPECT_EQ(messages[0], Status("bridge_disconnected", "video", intensity, 13));

    const int newPreset = app->GetPreset() == 2 ? 1 : 2;
    struct Change {
        const char* what;
        std::function<void()> make;
        std::string expected;
    };
    const Change changes[] = {
        {"group brightness", [&] { area->SetGroupBrightness(0.5f, false); }, Status("bridge_disconnected", "video", intensity, 50)},
        {"preset", [&] { app->SetPreset(newPreset); }, Status("bridge_disconnected", "video", IntensityName(newPreset), 50)},
        {"streaming gain", [&] { area->SetStreamingBrightness(2.5f); }, Status("bridge_disconnected", "video", IntensityName(newPreset), 50)},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const size_t before = messages.size();
        change.make();
        ASSERT_TRUE(WaitForMessages(messages, before + 1));
        EXPECT_EQ(messages[before], change.expected);
    }
    // A mode change also applies that mode's own intensity: only the mode is checked here.
    const size_t before = messages.size();
    app->SetAppMode(Corvane::UIType::Games);
    ASSERT_TRUE(WaitForMessages(messages, before + 1));
    EXPECT_NE(messages[before].find("\"mode\":\"games\""), std::string::npos) << messages[before];
}

TEST_F(RemoteControlledAppTest, AdapterCarriesTheRemoteCallsToTheApplication) {
    auto* control = app->GetPublicControl();
    ASSERT_NE(control, nullptr);
    // Through the remote control's own operations, as its queued tasks call them.
    control->SetMode("games");
    EXPECT_EQ(app->GetAppMode(), Corvane::UIType::Games);
    control->SetIntensity("moderate");
    EXPECT_EQ(app->GetPreset(), 1);
    control->SetIntensity("loud");  // unknown: unchanged
    EXPECT_EQ(app->GetPreset(), 1);
    area->SetGroupBrightness(0.95f, false);
    std::string message;
    control->BuildStateMessage(message);
    EXPECT_EQ(message, Status("bridge_disconnected", "games", "moderate", 95));
}

TEST_F(RemoteControlledAppTest, TheGeneralPreferencesSwitchStartsAndStopsListening) {
    auto* settings = app->findChild<Corvane::Settings*>();
    ASSERT_NE(settings, nullptr);
    auto* preferences = settings->GetGeneralPreferences();
    ASSERT_NE(preferences, nullptr);
    auto* control = app->GetPublicControl();
    ASSERT_NE(control, nullptr);

    QWebSocket client;
    bool disconnected = false;
    QObject::connect(&client, &QWebSocket::disconnected, [&] { disconnected = true; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5s));

    preferences->SetPublicControlEnabled(false, true);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return disconnected; }, 5s));
    EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(control->ListeningPort(), 0);

    preferences->SetPublicControlEnabled(true, true);
    EXPECT_EQ(control->ListeningPort(), port);
}

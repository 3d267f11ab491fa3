#include "Source/Platform/Executor.h"
#include "Source/Remote/IRemoteControlledApp.h"
#include "Source/Remote/PublicControl.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <QNetworkRequest>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Stands in for the application object: keeps the state the remote control reads and follows the
// application's rules for the calls it makes (sync needs a bridge and a mode other than Scenes;
// brightness is clamped), emitting the same change signals.
class FakeApp : public Corvane::IRemoteControlledApp {
public:
    bool connected = true;
    bool streaming = false;
    int mode = 3;
    int preset = 1;
    float groupBrightness = 0.5f;
    float streamingBrightness = 1.0f;
    bool enabled = true;
    unsigned int port = 0;
    bool areaEnabled = false;
    int startupModeCalls = 0;
    int lastReason = -1;
    int lastStartupMode = 2;

    bool IsConnected() const override { return connected; }
    bool IsStreaming() const override { return streaming; }
    int GetAppMode() const override { return mode; }
    int GetPreset() const override { return preset; }
    float GetGroupBrightness() const override { return groupBrightness; }
    float GetStreamingBrightness() const override { return streamingBrightness; }
    bool IsPublicControlEnabled() const override { return enabled; }
    unsigned int GetPublicControlPort() const override { return port; }

    void SetStreaming(bool on, int reason, bool, bool notify) override {
        if (on == streaming || (on && !connected) || mode == 0) return;
        streaming = on;
        lastReason = reason;
        if (notify) emit StreamingChanged(reason);
    }
    void SetAppMode(int newMode) override {
        if (newMode == mode) return;
        mode = newMode;
        emit AppModeChanged();
    }
    void SetPreset(int newPreset) override {
        if (newPreset == preset) return;
        preset = newPreset;
        emit PresetChanged();
    }
    void SetStartupAppMode() override {
        ++startupModeCalls;
        SetAppMode(lastStartupMode);
    }
    void ChangeBrightness(float delta) override {
        if (!connected) return;
        if (streaming) {
            streamingBrightness = std::clamp(streamingBrightness + delta, 0.0f, 4.0f);
            emit StreamingBrightnessChanged();
        } else {
            groupBrightness = std::clamp(groupBrightness + delta, 0.0f, 1.0f);
            emit GroupBrightnessChanged();
        }
    }
    void SetSelectedAreaEnabled(bool value, bool) override { areaEnabled = value; }
    void SetEnabled(bool value) {
        enabled = value;
        emit PublicControlEnabledChanged();
    }
};

// A WebSocket client that keeps every text message and the close code it was given.
class Client {
public:
    explicit Client(const QString& origin = QString()) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& message) { messages.push_back(message.toStdString()); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] {
            disconnected = true;
            closeCode = socket.closeCode();
        });
    }
    void Open(quint16 port) { socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port))); }
    void Send(const std::string& text) { socket.sendTextMessage(QString::fromStdString(text)); }
    bool Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QWebSocket socket;
    std::vector<std::string> messages;
    bool disconnected = false;
    int closeCode = -1;
};

std::string Status(const char* state, const char* mode, const char* intensity, int bri) {
    return std::string("{\"event\":\"app_state_update\", \"data\":{\"state\":\"") + state + "\", \"mode\":\"" + mode +
           "\", \"intensity\":\"" + intensity + "\", \"bri\":" + std::to_string(bri) + "}}";
}

// A loopback TCP port that was free a moment ago.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class PublicControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestQt::EnsureCoreApplication();
        app = std::make_shared<FakeApp>();
        app->port = FreePort();
        executor = std::make_shared<Util::Executor>();
        control = std::make_unique<Corvane::PublicControl>();
    }

    // Runs the event loop and the executor's main-thread pass, as the update tick does.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        return TestQt::RunEventsUntil(
            [&] {
                executor->RunMainThreadTasks();
                return done();
            },
            timeout);
    }
    void Settle(std::chrono::milliseconds duration = 150ms) {
        RunUntil([] { return false; }, duration);
    }
    bool Admit(Client& client) {
        client.Open(app->port);
        return RunUntil([&] { return !client.messages.empty() || client.disconnected; }) && !client.messages.empty();
    }

    std::shared_ptr<FakeApp> app;
    std::shared_ptr<Util::Executor> executor;
    std::unique_ptr<Corvane::PublicControl> control;
};

TEST_F(PublicControlTest, NothingListensWhileTheSettingIsOff) {
    app->enabled = false;
    control->Init(app, executor);
    EXPECT_EQ(control->ListeningPort(), 0);
    Client client;
    client.Open(app->port);
    ASSERT_TRUE(RunUntil([&] { return client.disconnected; }));
    EXPECT_TRUE(client.messages.empty());
}

TEST_F(PublicControlTest, ListensOnLoopbackAndSendsTheStatusOnAdmission) {
    app->streaming = true;
    app->mode = 1;
    app->preset = 1;
    app->streamingBrightness = 1.0f;
    control->Init(app, executor);
    ASSERT_EQ(control->ListeningPort(), app->port);

    Client client;
    ASSERT_TRUE(Admit(client));
    EXPECT_EQ(client.messages.front(), Status("syncing", "games", "moderate", 50));
    EXPECT_EQ(client.socket.peerAddress(), QHostAddress(QHostAddress::LocalHost));
}

TEST_F(PublicControlTest, StatusTextFollowsStateModeIntensityAndBrightness) {
    control->Init(app, executor);
    struct Case {
        bool connected, streaming;
        int mode, preset;
        float group, gain;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {true, true, 3, 2, 0.0f, 2.5f, Status("syncing", "video", "high", 75)},
        {true, false, 2, 0, 0.125f, 1.0f, Status("bridge_connected", "music", "subtle", 13)},
        {false, false, 0, 3, 1.0f, 1.0f, Status("bridge_disconnected", "scenes", "none", 100)},
        {true, true, 1, 7, 0.0f, 4.0f, Status("syncing", "games", "extreme", 100)},
        {true, true, 3, -1, 0.0f, 0.0f, Status("syncing", "video", "extreme", 0)},
        {true, false, 3, 0, 1.7f, 1.0f, Status("bridge_connected", "video", "subtle", 100)},
    };
    for (const Case& c : cases) {
        app->connected = c.connected;
        app->streaming = c.streaming;
        app->mode = c.mode;
        app->preset = c.preset;
        app->groupBrightness = c.group;
        app->streamingBrightness = c.gain;
        std::string text;
        control->BuildStateMessage(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(PublicControlTest, ClientDrivesSyncModeIntensityAndBrightnessAndReadsThePushes) {
    app->mode = 3;
    control->Init(app, executor);
    Client client;
    ASSERT_TRUE(Admit(client));
    EXPECT_EQ(client.messages.back(), Status("bridge_connected", "video", "moderate", 50));

    client.Send(R"({"command":"start_sync","data":{"mode":"music","intensity":"subtle"}})");
    ASSERT_TRUE(RunUntil([&] { return app->streaming && app->preset == 0; }));
    EXPECT_EQ(app->mode, 2);
    EXPECT_EQ(app->lastReason, 3);
    ASSERT_TRUE(RunUntil([&] { return client.messages.back() == Status("syncing", "music", "subtle", 50); }));

    client.Send(R"({"command":"inc_bri","data":{"step":10}})");
    ASSERT_TRUE(RunUntil([&] { return client.messages.back() == Status("syncing", "music", "subtle", 60); }));
    EXPECT_NEAR(app->streamingBrightness, 1.6f, 1e-5);

    client.Send(R"({"command":"set_intensity","data":{"intensity":"extreme"}})");
    ASSERT_TRUE(RunUntil([&] { return client.messages.back() == Status("syncing", "music", "extreme", 60); }));

    client.Send(R"({"command":"set_app_mode","data":{"mode":"games"}})");
    ASSERT_TRUE(RunUntil([&] { return client.messages.back() == Status("syncing", "games", "extreme", 60); }));

    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(RunUntil([&] { return !app->streaming; }));
    ASSERT_TRUE(RunUntil([&] { return client.messages.back() == Status("bridge_connected", "games", "extreme", 50); }));

    // Not syncing: the area is enabled first and the group brightness moves by the step.
    app->groupBrightness = 0.95f;
    client.Send(R"({"command":"inc_bri","data":{"step":10}})");
    ASSERT_TRUE(RunUntil([&] { return client.messages.back() == Status("bridge_connected", "games", "extreme", 100); }));
    EXPECT_TRUE(app->areaEnabled);
    EXPECT_FLOAT_EQ(app->groupBrightness, 1.0f);
}

TEST_F(PublicControlTest, IgnoresWhatItMustIgnoreAndKeepsTheConnection) {
    control->Init(app, executor);
    Client client;
    ASSERT_TRUE(Admit(client));
    const size_t before = client.messages.size();
    for (const char* text : {"not json", "[1,2]", R"({"data":{}})", R"({"command":5})", R"({"command":"START_SYNC"})",
                             R"({"command":"set_intensity","data":{"intensity":"high"}})",
                             R"({"command":"set_app_mode","data":{"mode":"games"}})"}) {
        client.Send(text);
    }
    client.socket.sendBinaryMessage(QByteArray(R"({"command":"start_sync"})"));
    Settle(300ms);
    EXPECT_EQ(client.messages.size(), before);
    EXPECT_FALSE(app->streaming);
    EXPECT_EQ(app->preset, 1);
    EXPECT_EQ(app->mode, 3);
    EXPECT_TRUE(client.Connected());
}

TEST_F(PublicControlTest, StartSyncWithoutDataRestoresTheLastSessionMode) {
    control->Init(app, executor);
    Client client;
    ASSERT_TRUE(Admit(client));
    client.Send(R"({"command":"start_sync"})");
    ASSERT_TRUE(RunUntil([&] { return app->streaming; }));
    EXPECT_EQ(app->startupModeCalls, 1);
    EXPECT_EQ(app->mode, 2);
    EXPECT_EQ(app->preset, 1);
}

TEST_F(PublicControlTest, WebPageOriginIsRefusedAtTheHandshake) {
    control->Init(app, executor);
    Client page(QStringLiteral("https://evil.example"));
    page.Open(app->port);
    ASSERT_TRUE(RunUntil([&] { return page.disconnected; }));
    EXPECT_TRUE(page.messages.empty());
    EXPECT_EQ(control->ClientCount(), 0);

    Client local;
    ASSERT_TRUE(Admit(local));
    EXPECT_EQ(control->ClientCount(), 1);
}

TEST_F(PublicControlTest, MessageOfMoreThan8192BytesDisconnectsOnlyItsSender) {
    control->Init(app, executor);
    Client big, other;
    ASSERT_TRUE(Admit(big));
    ASSERT_TRUE(Admit(other));

    std::string exact = R"({"command":"stop_sync"})";
    exact.append(8192 - exact.size(), ' ');
    app->streaming = true;
    big.Send(exact);
    ASSERT_TRUE(RunUntil([&] { return !app->streaming; }));
    EXPECT_TRUE(big.Connected());

    big.Send(exact + " ");
    ASSERT_TRUE(RunUntil([&] { return big.disconnected; }));
    EXPECT_EQ(big.closeCode, QWebSocketProtocol::CloseCodeTooMuchData);
    ASSERT_TRUE(RunUntil([&] { return control->ClientCount() == 1; }));
    EXPECT_TRUE(other.Connected());
}

TEST_F(PublicControlTest, SwitchingOffClosesEveryClientAndSwitchingOnListensAgain) {
    control->Init(app, executor);
    Client first, second;
    ASSERT_TRUE(Admit(first));
    ASSERT_TRUE(Admit(second));

    app->SetEnabled(false);
    ASSERT_TRUE(RunUntil([&] { return first.disconnected && second.disconnected; }));
    EXPECT_EQ(first.closeCode, QWebSocketProtocol::CloseCodeNormal);
    EXPECT_EQ(second.closeCode, QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(RunUntil([&] { return control->ClientCount() == 0; }));
    EXPECT_EQ(control->ListeningPort(), 0);

    app->port = FreePort();
    app->SetEnabled(true);
    EXPECT_EQ(control->ListeningPort(), app->port);
    Client third;
    ASSERT_TRUE(Admit(third));
}

TEST_F(PublicControlTest, BroadcastsReachEveryClientAndFollowTheChangeRules) {
    control->Init(app, executor);
    Client first, second;
    ASSERT_TRUE(Admit(first));
    ASSERT_TRUE(Admit(second));
    const size_t firstBefore = first.messages.size();
    const size_t secondBefore = second.messages.size();

    app->connected = false;
    emit app->ConnectedChanged();
    ASSERT_TRUE(RunUntil([&] { return first.messages.size() > firstBefore && second.messages.size() > secondBefore; }));
    EXPECT_EQ(first.messages.back(), Status("bridge_disconnected", "video", "moderate", 50));
    EXPECT_EQ(second.messages.back(), first.messages.back());

    // Mode unchanged: nothing; in Scenes a preset change alone sends nothing.
    const size_t count = first.messages.size();
    emit app->AppModeChanged();
    app->mode = 0;
    emit app->AppModeChanged();
    ASSERT_TRUE(RunUntil([&] { return first.messages.size() == count + 1; }));
    EXPECT_EQ(first.messages.back(), Status("bridge_disconnected", "scenes", "none", 50));
    app->preset = 2;
    emit app->PresetChanged();
    Settle();
    EXPECT_EQ(first.messages.size(), count + 1);

    // A brightness signal always sends the status, also when it is the one the clients already have.
    const std::string unchanged = first.messages.back();
    emit app->GroupBrightnessChanged();
    emit app->StreamingBrightnessChanged();
    ASSERT_TRUE(RunUntil([&] { return first.messages.size() == count + 3; }));
    EXPECT_EQ(first.messages[count + 1], unchanged);
    EXPECT_EQ(first.messages[count + 2], unchanged);

    // One client leaving does not disturb the other.
    second.socket.close();
    ASSERT_TRUE(RunUntil([&] { return control->ClientCount() == 1; }));
    app->groupBrightness = 0.75f;
    emit app->GroupBrightnessChanged();
    ASSERT_TRUE(RunUntil([&] { return first.messages.size() == count + 4; }));
    EXPECT_EQ(first.messages.back(), Status("bridge_disconnected", "scenes", "none", 75));
}

TEST_F(PublicControlTest, PortOutsideTheTcpRangeIsRefused) {
    app->port = 65536 + 24851;
    control->Init(app, executor);
    EXPECT_EQ(control->ListeningPort(), 0);
}

}  // namespace

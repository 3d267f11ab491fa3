// The remote control of the running program: Corvane in simulator mode (as scripts/run.sh --demo
// starts it) under Xvfb with a private PulseAudio, driven by WebSocket clients. Everything runs in
// a network namespace of the test's own, so the simulator's fixed ports and the control port
// cannot meet another test's.

#include "app/program/ProgramRig.h"
#include "common/files/ScratchFolder.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <QUrl>
#include <QWebSocket>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::test::ScratchFolder;

constexpr quint16 kControlPort = 24851;

// One app_state_update message, read back from its text.
struct Status {
    std::string state;
    std::string mode;
    std::string intensity;
    int bri = -1;
};

std::optional<Status> ParseStatus(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("event") ||
        std::string(document["event"].GetString()) != "app_state_update") {
        return std::nullopt;
    }
    const auto& data = document["data"];
    return Status{data["state"].GetString(), data["mode"].GetString(), data["intensity"].GetString(),
                  data["bri"].GetInt()};
}

// A WebSocket client that keeps every text message.
class Client {
public:
    explicit Client(const QString& origin = QString()) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& message) { messages.push_back(message.toStdString()); });
        QObject::connect(&socket, &QWebSocket::connected, [this] { everConnected = true; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
    }
    void Open() {
        disconnected = false;
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(kControlPort)));
    }
    void Send(const std::string& text) { socket.sendTextMessage(QString::fromStdString(text)); }
    bool Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QWebSocket socket;
    std::vector<std::string> messages;
    bool everConnected = false;
    bool disconnected = false;
};

class RemoteControlProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // The whole program under the thread sanitizer reports the hand-overs inside Qt, xcb and
        // QtDBus threads it cannot see; the remote control's own threading is covered in-process
        // by PublicControlTest.
        GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
        ASSERT_TRUE(program.Prepare()) << program.Problem();
        simulator = &program.Simulator();
        std::filesystem::create_directories(program.DataFolder());
        // Video mode and the remote control on.
        const std::string configuration = program.Configuration([](rapidjson::Document& config) {
            config["Core"]["AppMode"]["Default"].SetString("Video", config.GetAllocator());
            config["App"]["PublicControlEnabled"].SetBool(true);
            config["App"]["PublicControlPort"].SetUint(kControlPort);
        });
        ASSERT_FALSE(configuration.empty());
        ScratchFolder::write(program.DataFile("config.json"), configuration);
        ASSERT_TRUE(program.Start());
    }

    // What the program printed and logged, and the frames of a crash when it left one.
    std::string ProgramOutput() const {
        const std::string crash = program.DataFile("crash");
        constexpr size_t kCrashMarkerHeader = 44;
        std::string output = program.Output();
        if (std::filesystem::exists(crash)) {
            const std::string marker = ScratchFolder::read(crash);
            output += "\n--- crash ---\n" + (marker.size() > kCrashMarkerHeader ? marker.substr(kCrashMarkerHeader) : marker);
        }
        return output;
    }

    // Connects once the program listens (it starts listening at the end of its main initialisation).
    bool Connect(Client& client) {
        return TestQt::RunEventsUntil(
            [&] {
                if (client.Connected()) return true;
                if (client.socket.state() == QAbstractSocket::UnconnectedState && program.Running()) client.Open();
                return false;
            },
            60s);
    }

    // Waits for a status (received after message `from`) that satisfies `wanted`; the status found.
    std::optional<Status> WaitForStatus(Client& client, size_t& from, const std::function<bool(const Status&)>& wanted,
                                        std::chrono::milliseconds timeout = 30s) {
        std::optional<Status> found;
        TestQt::RunEventsUntil(
            [&] {
                for (; from < client.messages.size() && !found; ++from) {
                    const auto status = ParseStatus(client.messages[from]);
                    if (status && wanted(*status)) found = status;
                }
                return found.has_value();
            },
            timeout);
        return found;
    }

    AppTest::ProgramRig program;
    corvane::test::BridgeSimProcess* simulator = nullptr;
};

}  // namespace

TEST_F(RemoteControlProgramTest, ClientDrivesSyncModeAndIntensityAndFollowsTheStatus) {
    Client client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    // Admission: one status for the new client; the bridge connection is up then or comes up later.
    size_t admission = 0;
    ASSERT_TRUE(WaitForStatus(client, admission, [](const Status&) { return true; })) << ProgramOutput();
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    client.Send(R"({"command":"start_sync","data":{"mode":"video","intensity":"high"}})");
    auto status = WaitForStatus(client, next, [](const Status& s) {
        return s.state == "syncing" && s.mode == "video" && s.intensity == "high";
    });
    ASSERT_TRUE(status) << ProgramOutput();
    EXPECT_GE(status->bri, 0);
    EXPECT_LE(status->bri, 100);
    // The simulator's area is streamed to.
    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] { return simulator->control("GET", "/control/frames?last=1").body.find("\"index\"") != std::string::npos; },
        30s))
        << simulator->control("GET", "/control/state").body;

    client.Send(R"({"command":"set_intensity","data":{"intensity":"subtle"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing" && s.intensity == "subtle"; }))
        << ProgramOutput();

    client.Send(R"({"command":"set_app_mode","data":{"mode":"games"}})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing" && s.mode == "games"; }))
        << ProgramOutput();

    client.Send(R"({"command":"stop_sync"})");
    const auto stopped = WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; });
    ASSERT_TRUE(stopped) << ProgramOutput();
    EXPECT_EQ(stopped->mode, "games");

    // Not syncing: intensity and mode commands are dropped when they arrive. A start in the same
    // mode, queued after them, shows that neither was carried out.
    const std::string otherIntensity = stopped->intensity == "extreme" ? "subtle" : "extreme";
    client.Send(R"({"command":"set_intensity","data":{"intensity":")" + otherIntensity + R"("}})");
    client.Send(R"({"command":"set_app_mode","data":{"mode":"music"}})");
    client.Send(R"({"command":"start_sync","data":{"mode":"games"}})");
    status = WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing"; });
    ASSERT_TRUE(status) << ProgramOutput();
    EXPECT_EQ(status->mode, "games");
    EXPECT_EQ(status->intensity, stopped->intensity);
    client.Send(R"({"command":"stop_sync"})");
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }));

    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, BrightnessStepMovesTheSliderOfTheRunningProgram) {
    Client client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    const auto syncing = WaitForStatus(client, next, [](const Status& s) { return s.state == "syncing"; });
    ASSERT_TRUE(syncing) << ProgramOutput();
    // While syncing the step moves the slider position (bri) by its percentage.
    const int step = syncing->bri <= 50 ? 10 : -10;
    client.Send(R"({"command":"inc_bri","data":{"step":)" + std::to_string(step) + "}}");
    const auto stepped = WaitForStatus(client, next, [&](const Status& s) { return s.bri != syncing->bri; });
    ASSERT_TRUE(stepped) << ProgramOutput();
    EXPECT_EQ(stepped->bri, syncing->bri + step);
    EXPECT_EQ(stepped->state, "syncing");
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(RemoteControlProgramTest, WebPageOriginIsRefusedWhileALocalClientIsServed) {
    Client local;
    ASSERT_TRUE(Connect(local)) << ProgramOutput();
    size_t next = 0;
    // Connected to the bridge first, so that the program is not stopped in the middle of its
    // first requests to it.
    ASSERT_TRUE(WaitForStatus(local, next, [](const Status& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    Client page(QStringLiteral("https://evil.example"));
    page.Open();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return page.disconnected; }, 30s));
    EXPECT_FALSE(page.everConnected);
    EXPECT_TRUE(page.messages.empty());

    // The local client is untouched and still answered.
    EXPECT_TRUE(local.Connected());
    local.Send(R"({"command":"stop_sync"})");
    local.Send("not json");
    EXPECT_TRUE(local.Connected());
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

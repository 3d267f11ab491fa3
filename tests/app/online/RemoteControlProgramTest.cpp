// The remote control of the running program: Corvane in simulator mode (as scripts/run.sh --demo
// starts it) under Xvfb with a private PulseAudio, driven by WebSocket clients. Everything runs in
// a network namespace of the test's own, so the simulator's fixed ports and the control port
// cannot meet another test's.

#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/netns/NetworkNamespace.h"
#include "common/pulse/PulseServer.h"
#include "common/qt/EventLoop.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/istreamwrapper.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <QUrl>
#include <QWebSocket>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::test::ScratchFolder;

constexpr const char* kBridgeId = "a1b2c3fffe123456";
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

// Corvane as a child process with its output in a file.
class ProgramProcess {
public:
    ~ProgramProcess() { Stop(); }
    bool Start(const std::string& binary, const std::string& outputFile) {
        const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        pid = corvane::test::ChildProcess::spawn({binary}, -1, fd);
        ::close(fd);
        return pid > 0;
    }
    // SIGTERM is an ordinary quit; returns the exit code (128 + signal when killed).
    int Stop() {
        if (pid <= 0) return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        const bool ended = TestQt::RunEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30s);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
        return ended ? corvane::test::ChildProcess::exit_code_of(status) : -1;
    }
    bool Running() const { return pid > 0 && ::kill(pid, 0) == 0; }

private:
    pid_t pid = -1;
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
        TestQt::EnsureCoreApplication();
        ASSERT_TRUE(networkNamespace.valid()) << networkNamespace.error();
        entered = std::make_unique<corvane::test::NetworkNamespace::Entered>(networkNamespace);
        ASSERT_TRUE(entered->ok());
        ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));

        ASSERT_TRUE(display.start()) << display.serverOutput();
        ASSERT_TRUE(pulse.Start());

        const std::string pki = corvane::test::bridge_sim_pki(kBridgeId);
        simulator = std::make_unique<corvane::test::BridgeSimProcess>(
            corvane::test::bridge_sim_binary(), pki,
            std::vector<std::string>{"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--https",
                                     "127.0.0.1:443", "--udp", "127.0.0.1:2100", "--link-pressed"});
        ASSERT_TRUE(simulator->started()) << simulator->output();

        const std::string dataFolder = scratch / "data";
        std::filesystem::create_directories(dataFolder + "/Corvane");
        std::filesystem::create_directories(scratch / "home");
        std::filesystem::create_directories(scratch / "config");
        std::filesystem::create_directories(scratch / "runtime");
        std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
        WriteConfiguration(dataFolder + "/Corvane/config.json");

        SetEnv("HOME", scratch / "home");
        SetEnv("XDG_DATA_HOME", dataFolder);
        SetEnv("XDG_CONFIG_HOME", scratch / "config");
        SetEnv("XDG_RUNTIME_DIR", scratch / "runtime");
        SetEnv("XDG_SESSION_TYPE", "x11");
        SetEnv("WAYLAND_DISPLAY", "");
        SetEnv("QT_QPA_PLATFORM", "xcb");
        SetEnv("DISPLAY", display.name());
        SetEnv("PULSE_SERVER", pulse.Address());
        SetEnv("CORVANE_SIMULATOR_ROOTS", pki + "/roots.pem");
        // Update checks and analytics go to a loopback port where nothing listens.
        SetEnv("CORVANE_UPDATE_BASE", "https://127.0.0.1:9");
        SetEnv("CORVANE_ANALYTICS_HOST", "127.0.0.1:9");
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's GL driver is unloaded before the leak check at exit, taking the roots of the blocks
        // it keeps with it, so the checker reports them without a name to suppress them by. Under
        // the leak checker the program draws its windows with Qt Quick's software renderer instead.
        SetEnv("QT_QUICK_BACKEND", "software");
#endif
        ASSERT_TRUE(program.Start(std::string(CORVANE_BINARY_DIR) + "/bin/Corvane", scratch / "corvane.out"));
    }

    void TearDown() override {
        program.Stop();
        for (auto it = savedEnvironment.rbegin(); it != savedEnvironment.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

    void SetEnv(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The defaults, in simulator mode with the terms accepted, Video mode, no sync at start-up and
    // the remote control on.
    void WriteConfiguration(const std::string& path) {
        const auto defaults = corvane::test::ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config", "--defaults"});
        ASSERT_EQ(defaults.exit_code, 0) << defaults.output;
        rapidjson::Document config;
        config.Parse(defaults.output.c_str());
        ASSERT_FALSE(config.HasParseError());
        auto& allocator = config.GetAllocator();
        config["Core"]["UseSimulator"].SetBool(true);
        config["Core"]["LoggingEnabled"].SetBool(true);
        config["Core"]["AppMode"]["Default"].SetString("Video", allocator);
        config["App"]["Agreement"].SetBool(true);
        config["App"]["StartSyncAtStartup"].SetBool(false);
        config["App"]["PublicControlEnabled"].SetBool(true);
        config["App"]["PublicControlPort"].SetUint(kControlPort);
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        config.Accept(writer);
        ScratchFolder::write(path, buffer.GetString());
    }

    // What the program printed and logged, and the frames of a crash when it left one.
    std::string ProgramOutput() const {
        const std::string log = scratch / "data/Corvane/log.txt";
        const std::string crash = scratch / "data/Corvane/crash";
        constexpr size_t kCrashMarkerHeader = 44;
        std::string output = ScratchFolder::read(scratch / "corvane.out");
        if (std::filesystem::exists(log)) output += "\n--- log.txt ---\n" + ScratchFolder::read(log);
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

    // What the simulator shows of a sync session: whether its area is claimed, and the newest frame.
    struct BridgeSide {
        bool areaActive = false;
        uint64_t lastFrame = 0;
        bool lastFrameAccepted = false;
    };
    BridgeSide ReadBridgeSide() const {
        BridgeSide side;
        rapidjson::Document state;
        state.Parse(simulator->control("GET", "/control/state").body.c_str());
        if (!state.HasParseError() && state.IsObject() && state.HasMember("areas")) {
            for (const auto& area : state["areas"].GetArray()) {
                side.areaActive = side.areaActive || area["active"].GetBool();
            }
        }
        rapidjson::Document frames;
        frames.Parse(simulator->control("GET", "/control/frames?last=1").body.c_str());
        if (!frames.HasParseError() && frames.IsArray() && !frames.Empty()) {
            side.lastFrame = frames[0]["index"].GetUint64();
            side.lastFrameAccepted = frames[0]["accepted"].GetBool();
        }
        return side;
    }

    // The state of the newest status the client holds ("" before the first).
    static std::string LastState(const Client& client) {
        for (auto it = client.messages.rbegin(); it != client.messages.rend(); ++it) {
            if (const auto status = ParseStatus(*it)) return status->state;
        }
        return {};
    }

    // Whether the program says `syncing` and the simulator agrees: the area claimed and a frame
    // arriving after agreement was first seen, or the area released. `sinceFrame` carries the
    // frame index from one call to the next (0 until agreement is seen).
    bool Agrees(const Client& client, bool syncing, uint64_t& sinceFrame) const {
        if (LastState(client) != (syncing ? "syncing" : "bridge_connected")) {
            sinceFrame = 0;
            return false;
        }
        const BridgeSide side = ReadBridgeSide();
        if (side.areaActive != syncing) {
            sinceFrame = 0;
            return false;
        }
        if (!syncing) return true;
        if (sinceFrame == 0) {
            sinceFrame = side.lastFrame + 1;
            return false;
        }
        return side.lastFrame >= sinceFrame && side.lastFrameAccepted;
    }

    // Whether the program and the simulator come to agree on `syncing` and keep agreeing for
    // `hold` (a start or stop still on its way may undo an early agreement for a moment).
    bool SettlesAs(const Client& client, bool syncing, std::chrono::milliseconds hold,
                   std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            uint64_t sinceFrame = 0;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!TestQt::RunEventsUntil([&] { return Agrees(client, syncing, sinceFrame); }, left)) {
                return false;
            }
            const bool undone = TestQt::RunEventsUntil(
                [&] {
                    return LastState(client) != (syncing ? "syncing" : "bridge_connected") ||
                           ReadBridgeSide().areaActive != syncing;
                },
                hold);
            if (!undone) return true;
        }
        return false;
    }

    ScratchFolder scratch;
    corvane::test::NetworkNamespace networkNamespace;
    std::unique_ptr<corvane::test::NetworkNamespace::Entered> entered;
    corvane::test::XvfbDisplay display;
    corvane::test::PulseServer pulse;
    std::unique_ptr<corvane::test::BridgeSimProcess> simulator;
    ProgramProcess program;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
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

// Quick runs of stop and start (as a remote, the tray, a shortcut or the window can send them):
// whatever the order, once the burst is over the program and the bridge agree, and the program is
// in the state the last command asked for: syncing with frames reaching the claimed area, or
// stopped with the area released. The stop's own end-of-session report arrives after the next
// start and must not end the new session.
TEST_F(RemoteControlProgramTest, BurstsOfStopAndStartLeaveProgramAndBridgeAgreeing) {
    struct Burst {
        const char* name;
        std::vector<bool> starts;  // each command: start (true) or stop (false)
    };
    const Burst bursts[] = {
        {"stop start stop start", {false, true, false, true}},
        {"stop start", {false, true}},
        {"start stop start stop", {true, false, true, false}},
        {"stop start stop", {false, true, false}},
        {"start stop start", {true, false, true}},
    };
    constexpr int kRounds = 3;
    // Agreement must last this long: a late report or request undoing it shows within it.
    constexpr auto kHold = 1s;

    Client client;
    ASSERT_TRUE(Connect(client)) << ProgramOutput();
    size_t next = 0;
    ASSERT_TRUE(WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }))
        << ProgramOutput();

    bool syncing = false;
    for (int round = 0; round < kRounds; ++round) {
        for (const Burst& burst : bursts) {
            SCOPED_TRACE(std::string(burst.name) + ", round " + std::to_string(round + 1));
            for (const bool start : burst.starts) {
                client.Send(start ? R"({"command":"start_sync","data":{"mode":"video"}})" : R"({"command":"stop_sync"})");
            }
            const bool wanted = burst.starts.back();
            ASSERT_TRUE(SettlesAs(client, wanted, kHold, 30s))
                << "program: " << LastState(client) << ", bridge area "
                << (ReadBridgeSide().areaActive ? "claimed" : "released") << ", syncing before: " << syncing << "\n"
                << simulator->control("GET", "/control/state").body << "\n"
                << ProgramOutput();
            syncing = wanted;
        }
    }
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

#pragma once

// The running program as the user starts it: build/bin/Corvane in simulator mode (as scripts/run.sh
// --demo starts it) under Xvfb with a private PulseAudio, driven by the remote control's WebSocket
// clients. Everything runs in a network namespace of the test's own, so the simulator's fixed ports
// and the control port cannot meet another test's.

#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/netns/NetworkNamespace.h"
#include "common/pulse/PulseServer.h"
#include "common/qt/EventLoop.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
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

namespace corvane::test {

using namespace std::chrono_literals;

constexpr const char* kProgramBridgeId = "a1b2c3fffe123456";
constexpr quint16 kRemoteControlPort = 24851;

// One app_state_update message, read back from its text.
struct ProgramStatus {
    std::string state;
    std::string mode;
    std::string intensity;
    int bri = -1;
};

inline std::optional<ProgramStatus> ParseProgramStatus(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("event") ||
        std::string(document["event"].GetString()) != "app_state_update") {
        return std::nullopt;
    }
    const auto& data = document["data"];
    return ProgramStatus{data["state"].GetString(), data["mode"].GetString(), data["intensity"].GetString(),
                         data["bri"].GetInt()};
}

// A remote-control WebSocket client that keeps every text message.
class RemoteClient {
public:
    explicit RemoteClient(const QString& origin = QString()) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& message) { messages.push_back(message.toStdString()); });
        QObject::connect(&socket, &QWebSocket::connected, [this] { everConnected = true; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
    }
    void Open() {
        disconnected = false;
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(kRemoteControlPort)));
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
        pid = ChildProcess::spawn({binary}, -1, fd);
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
        return ended ? ChildProcess::exit_code_of(status) : -1;
    }
    // Ends it at once, as a crash or `kill -9` would.
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    bool Running() const { return pid > 0 && ::kill(pid, 0) == 0; }
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

// The program with its simulator, display and sound server, each test's own. Subclasses may change
// the sound server's options, the environment (SetEnv) and the configuration before StartProgram.
class RunningProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // The whole program under the thread sanitizer reports the hand-overs inside Qt, xcb and
        // QtDBus threads it cannot see; the program's own threading is covered in-process.
        GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
        TestQt::EnsureCoreApplication();
        ASSERT_TRUE(networkNamespace.valid()) << networkNamespace.error();
        entered = std::make_unique<NetworkNamespace::Entered>(networkNamespace);
        ASSERT_TRUE(entered->ok());
        ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));

        ASSERT_TRUE(display.start()) << display.serverOutput();
        ASSERT_TRUE(pulse.Start(pulseOptions));

        const std::string pki = bridge_sim_pki(kProgramBridgeId);
        simulator = std::make_unique<BridgeSimProcess>(
            bridge_sim_binary(), pki,
            std::vector<std::string>{"--fixture", bridge_sim_fixture("one-area.json"), "--https", "127.0.0.1:443",
                                     "--udp", "127.0.0.1:2100", "--link-pressed"});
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
    }

    void StartProgram() {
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
        const auto defaults = ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config", "--defaults"});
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
        config["App"]["PublicControlPort"].SetUint(kRemoteControlPort);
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
    bool Connect(RemoteClient& client) {
        return TestQt::RunEventsUntil(
            [&] {
                if (client.Connected()) return true;
                if (client.socket.state() == QAbstractSocket::UnconnectedState && program.Running()) client.Open();
                return false;
            },
            60s);
    }

    // Waits for a status (received after message `from`) that satisfies `wanted`; the status found.
    std::optional<ProgramStatus> WaitForStatus(RemoteClient& client, size_t& from,
                                               const std::function<bool(const ProgramStatus&)>& wanted,
                                               std::chrono::milliseconds timeout = 30s) {
        std::optional<ProgramStatus> found;
        TestQt::RunEventsUntil(
            [&] {
                for (; from < client.messages.size() && !found; ++from) {
                    const auto status = ParseProgramStatus(client.messages[from]);
                    if (status && wanted(*status)) found = status;
                }
                return found.has_value();
            },
            timeout);
        return found;
    }

    PulseServerOptions pulseOptions;
    ScratchFolder scratch;
    NetworkNamespace networkNamespace;
    std::unique_ptr<NetworkNamespace::Entered> entered;
    XvfbDisplay display;
    PulseServer pulse;
    std::unique_ptr<BridgeSimProcess> simulator;
    ProgramProcess program;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

}  // namespace corvane::test

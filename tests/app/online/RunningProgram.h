#pragma once

// Corvane itself, run as a child process in simulator mode (as scripts/run.sh --demo starts it)
// under Xvfb with a private PulseAudio and the bridge simulator, with the remote control on.
// Everything runs in a network namespace of the test's own, so the simulator's fixed ports and the
// remote control's port cannot meet another test's.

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
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test::online {

using namespace std::chrono_literals;

inline constexpr quint16 kControlPort = 24851;

// One app_state_update message, read back from its text.
struct Status {
    std::string state;
    std::string mode;
    std::string intensity;
    int bri = -1;
};

inline std::optional<Status> ParseStatus(const std::string& text) {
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

// A WebSocket client of the remote control that keeps every text message.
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
        pid = ChildProcess::spawn({binary}, -1, fd);
        ::close(fd);
        return pid > 0;
    }
    // SIGTERM is an ordinary quit; returns the exit code (128 + signal when killed).
    int Stop(int signal = SIGTERM) {
        if (pid <= 0) return -1;
        ::kill(pid, signal);
        int status = 0;
        const bool ended = TestQt::RunEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30s);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
        return ended ? ChildProcess::exit_code_of(status) : -1;
    }
    bool Running() const { return pid > 0 && ::kill(pid, 0) == 0; }
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

class RunningProgramTest : public ::testing::Test {
protected:
    static constexpr const char* kBridgeId = "a1b2c3fffe123456";

    // Everything but the program, which StartProgram starts.
    void SetUp() override {
        TestQt::EnsureCoreApplication();
        ASSERT_TRUE(networkNamespace.valid()) << networkNamespace.error();
        entered = std::make_unique<NetworkNamespace::Entered>(networkNamespace);
        ASSERT_TRUE(entered->ok());
        ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));

        ASSERT_TRUE(display.start()) << display.serverOutput();
        ASSERT_TRUE(pulse.Start());

        const std::string pki = bridge_sim_pki(kBridgeId);
        simulator = std::make_unique<BridgeSimProcess>(
            bridge_sim_binary(), pki,
            std::vector<std::string>{"--fixture", bridge_sim_fixture("one-area.json"), "--https", "127.0.0.1:443",
                                     "--udp", "127.0.0.1:2100", "--link-pressed"});
        ASSERT_TRUE(simulator->started()) << simulator->output();

        std::filesystem::create_directories(DataFolder());
        std::filesystem::create_directories(scratch / "home");
        std::filesystem::create_directories(scratch / "config");
        std::filesystem::create_directories(scratch / "runtime");
        std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);

        SetEnv("HOME", scratch / "home");
        SetEnv("XDG_DATA_HOME", scratch / "data");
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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Mesa's GL driver is unloaded at exit: under the leak checker it takes the roots of the
        // blocks it keeps with it, so the checker reports them without a name to suppress them by;
        // the thread sanitizer stops the program when a library it was told to ignore is unloaded
        // (and Qt Quick's render thread hands its scenes over through Qt's own waits). Under both
        // the program draws its windows with Qt Quick's software renderer on the GUI thread instead.
        SetEnv("QT_QUICK_BACKEND", "software");
#endif
    }

    void TearDown() override {
        program.Stop();
        for (auto it = savedEnvironment.rbegin(); it != savedEnvironment.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        savedEnvironment.clear();
    }

    void SetEnv(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
    }

    std::string DataFolder() const { return scratch / "data/Corvane"; }

    // Writes the configuration (see WriteConfiguration) and starts the program.
    void StartProgram(bool termsAccepted = true) {
        WriteConfiguration(DataFolder() + "/config.json", termsAccepted);
        ASSERT_TRUE(program.Start(std::string(CORVANE_BINARY_DIR) + "/bin/Corvane", scratch / "corvane.out"));
    }

    // The defaults, in simulator mode with logging on, Video mode, no sync at start-up and the
    // remote control on.
    static void WriteConfiguration(const std::string& path, bool termsAccepted) {
        const auto defaults = ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config", "--defaults"});
        ASSERT_EQ(defaults.exit_code, 0) << defaults.output;
        rapidjson::Document config;
        config.Parse(defaults.output.c_str());
        ASSERT_FALSE(config.HasParseError());
        auto& allocator = config.GetAllocator();
        config["Core"]["UseSimulator"].SetBool(true);
        config["Core"]["LoggingEnabled"].SetBool(true);
        config["Core"]["AppMode"]["Default"].SetString("Video", allocator);
        config["App"]["Agreement"].SetBool(termsAccepted);
        config["App"]["StartSyncAtStartup"].SetBool(false);
        config["App"]["PublicControlEnabled"].SetBool(true);
        config["App"]["PublicControlPort"].SetUint(kControlPort);
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        config.Accept(writer);
        ScratchFolder::write(path, buffer.GetString());
    }

    std::string LogText() const {
        const std::string log = DataFolder() + "/log.txt";
        return std::filesystem::exists(log) ? ScratchFolder::read(log) : std::string();
    }

    // What the program printed and logged, and the frames of a crash when it left one.
    std::string ProgramOutput() const {
        const std::string crash = DataFolder() + "/crash";
        constexpr size_t kCrashMarkerHeader = 44;
        std::string output = ScratchFolder::read(scratch / "corvane.out");
        output += "\n--- log.txt ---\n" + LogText();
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

    // Connects, then waits until a status says the program is connected to the bridge.
    bool ConnectWithTheBridgeUp(Client& client, size_t& next) {
        return Connect(client) &&
               WaitForStatus(client, next, [](const Status& s) { return s.state == "bridge_connected"; }).has_value();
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

    ScratchFolder scratch;
    NetworkNamespace networkNamespace;
    std::unique_ptr<NetworkNamespace::Entered> entered;
    XvfbDisplay display;
    PulseServer pulse;
    std::unique_ptr<BridgeSimProcess> simulator;
    ProgramProcess program;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

}  // namespace corvane::test::online

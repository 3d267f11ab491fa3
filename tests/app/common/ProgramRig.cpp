#include "app/common/ProgramRig.h"

#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <QAbstractSocket>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace corvane::test {

using namespace std::chrono_literals;

std::optional<ProgramStatus> ParseProgramStatus(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("event") ||
        !document["event"].IsString() || std::string(document["event"].GetString()) != "app_state_update") {
        return std::nullopt;
    }
    const auto& data = document["data"];
    return ProgramStatus{data["state"].GetString(), data["mode"].GetString(), data["intensity"].GetString(),
                         data["bri"].GetInt()};
}

ControlClient::ControlClient(const QString& origin) : socket(origin) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& message) { messages.push_back(message.toStdString()); });
    QObject::connect(&socket, &QWebSocket::connected, [this] { everConnected = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
}

void ControlClient::Open(quint16 port) {
    disconnected = false;
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
}

void ControlClient::Send(const std::string& text) { socket.sendTextMessage(QString::fromStdString(text)); }

bool ControlClient::Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }

bool ProgramProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
    const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    pid = ChildProcess::spawn(argv, -1, fd);
    ::close(fd);
    return pid > 0;
}

int ProgramProcess::Stop() {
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

bool ProgramProcess::Running() const { return pid > 0 && ::kill(pid, 0) == 0; }

ProgramRig::~ProgramRig() {
    program.Stop();
    for (auto it = savedEnvironment.rbegin(); it != savedEnvironment.rend(); ++it) {
        if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else ::unsetenv(it->first.c_str());
    }
}

void ProgramRig::SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty()) ::unsetenv(name.c_str());
    else ::setenv(name.c_str(), value.c_str(), 1);
}

bool ProgramRig::Start(const Options& options, std::string& error) {
    TestQt::EnsureCoreApplication();
    if (!networkNamespace.valid()) {
        error = "network namespace: " + networkNamespace.error();
        return false;
    }
    entered = std::make_unique<NetworkNamespace::Entered>(networkNamespace);
    if (!entered->ok() || !networkNamespace.setLinkUp("lo", true)) {
        error = "could not enter the network namespace";
        return false;
    }
    if (!display.start(options.display)) {
        error = "Xvfb: " + display.serverOutput();
        return false;
    }
    if (!options.monitors.empty() && !display.setMonitors(options.monitors)) {
        error = "the monitors could not be set";
        return false;
    }
    if (!pulse.Start()) {
        error = "PulseAudio did not start";
        return false;
    }
    const std::string pki = bridge_sim_pki(kBridgeId);
    simulator = std::make_unique<BridgeSimProcess>(
        bridge_sim_binary(), pki,
        std::vector<std::string>{"--fixture", bridge_sim_fixture("one-area.json"), "--https", "127.0.0.1:443", "--udp",
                                 "127.0.0.1:2100", "--link-pressed"});
    if (!simulator->started()) {
        error = "simulator: " + simulator->output();
        return false;
    }

    std::filesystem::create_directories(scratch / "data/Corvane");
    std::filesystem::create_directories(scratch / "home");
    std::filesystem::create_directories(scratch / "config");
    std::filesystem::create_directories(scratch / "runtime");
    std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
    if (!WriteConfiguration(options, error)) {
        return false;
    }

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
    // Update checks and analytics go to a loopback port where nothing listens, unless the test
    // points them at a peer of its own.
    SetEnv("CORVANE_UPDATE_BASE", "https://127.0.0.1:9");
    SetEnv("CORVANE_ANALYTICS_HOST", "127.0.0.1:9");
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's GL driver is unloaded before the leak check at exit, taking the roots of the blocks
    // it keeps with it, so the checker reports them without a name to suppress them by. Under
    // the leak checker the program draws its windows with Qt Quick's software renderer instead.
    SetEnv("QT_QUICK_BACKEND", "software");
#endif
    for (const auto& [name, value] : options.environment) {
        SetEnv(name, value);
    }
    const std::string binary =
        options.binary.empty() ? std::string(CORVANE_BINARY_DIR) + "/bin/Corvane" : options.binary;
    if (!program.Start({binary}, scratch / "corvane.out")) {
        error = "could not start " + binary;
        return false;
    }
    return true;
}

bool ProgramRig::WriteConfiguration(const Options& options, std::string& error) {
    const auto defaults = ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config", "--defaults"});
    if (defaults.exit_code != 0) {
        error = "corvane-config: " + defaults.output;
        return false;
    }
    rapidjson::Document config;
    config.Parse(defaults.output.c_str());
    if (config.HasParseError()) {
        error = "the default configuration does not parse";
        return false;
    }
    auto& allocator = config.GetAllocator();
    config["Core"]["UseSimulator"].SetBool(true);
    config["Core"]["LoggingEnabled"].SetBool(true);
    config["Core"]["AppMode"]["Default"].SetString("Video", allocator);
    config["App"]["Agreement"].SetBool(true);
    config["App"]["StartSyncAtStartup"].SetBool(false);
    config["App"]["PublicControlEnabled"].SetBool(true);
    config["App"]["PublicControlPort"].SetUint(kControlPort);
    if (options.configure) {
        options.configure(config);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    config.Accept(writer);
    ScratchFolder::write(scratch / "data/Corvane/config.json", buffer.GetString());
    return true;
}

std::string ProgramRig::Output() const {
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

rapidjson::Document ProgramRig::SavedConfiguration() const {
    rapidjson::Document config;
    config.Parse(ScratchFolder::read(scratch / "data/Corvane/config.json").c_str());
    return config;
}

bool ProgramRig::Connect(ControlClient& client) {
    return TestQt::RunEventsUntil(
        [&] {
            if (client.Connected()) return true;
            if (client.socket.state() == QAbstractSocket::UnconnectedState && program.Running()) client.Open(kControlPort);
            return false;
        },
        60s);
}

std::optional<ProgramStatus> ProgramRig::WaitForStatus(ControlClient& client, size_t& from,
                                                       const std::function<bool(const ProgramStatus&)>& wanted,
                                                       std::chrono::milliseconds timeout) {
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

bool ProgramRig::SimulatorReceivesFrames() const {
    return simulator->control("GET", "/control/frames?last=1").body.find("\"index\"") != std::string::npos;
}

void ProgramRig::ClearSimulatorFrames() const { simulator->control("DELETE", "/control/frames"); }

}  // namespace corvane::test

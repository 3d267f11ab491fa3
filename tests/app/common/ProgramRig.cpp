#include "app/common/ProgramRig.h"

#include "app/online/OnlinePeerFixture.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"
#include "tools/online-peer/OnlinePeer.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace corvane::test {

using namespace std::chrono_literals;

namespace {

constexpr const char* kBridgeId = "a1b2c3fffe123456";
constexpr const char* kTestAnalyticsKey = "0123456789abcdef0123456789abcdef";

size_t CountOf(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

}  // namespace

std::optional<ProgramStatus> ParseProgramStatus(const std::string& text) {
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

std::vector<rapidjson::Document> AnalyticsEventsOfType(const corvane::peer::OnlinePeer& peer, const std::string& type) {
    std::vector<rapidjson::Document> found;
    for (const std::string& body : peer.AnalyticsBodies(true)) {
        rapidjson::Document posted;
        posted.Parse(body.c_str());
        if (posted.HasParseError() || !posted.IsObject() || !posted.HasMember("events") || !posted["events"].IsArray()) {
            continue;
        }
        for (const auto& event : posted["events"].GetArray()) {
            if (event.IsObject() && event.HasMember("event_type") && event["event_type"].IsString() &&
                event["event_type"].GetString() == type) {
                rapidjson::Document copy;
                copy.CopyFrom(event, copy.GetAllocator());
                found.push_back(std::move(copy));
            }
        }
    }
    return found;
}

RemoteClient::RemoteClient(const QString& origin) : socket(origin) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& message) { messages.push_back(message.toStdString()); });
    QObject::connect(&socket, &QWebSocket::connected, [this] { everConnected = true; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
}

void RemoteClient::Open() {
    disconnected = false;
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(kProgramControlPort)));
}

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

void ProgramProcess::Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

std::optional<int> ProgramProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (pid <= 0) return std::nullopt;
    int status = 0;
    if (!TestQt::RunEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout)) {
        return std::nullopt;
    }
    pid = -1;
    return ChildProcess::exit_code_of(status);
}

bool ProgramProcess::Running() const {
    return pid > 0 && ::kill(pid, 0) == 0;
}

void ProgramRigTest::SetUp() {
#if defined(__SANITIZE_THREAD__)
    if (!RunsUnderThreadSanitizer()) {
        GTEST_SKIP() << "this suite of the whole program is not run under the thread sanitizer";
    }
#endif
    TestQt::EnsureCoreApplication();
    ASSERT_TRUE(networkNamespace.valid()) << networkNamespace.error();
    entered = std::make_unique<NetworkNamespace::Entered>(networkNamespace);
    ASSERT_TRUE(entered->ok());
    ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));

    ASSERT_TRUE(display.start()) << display.serverOutput();
    ASSERT_TRUE(pulse.Start(pulseOptions));
    sessionBus = std::make_unique<PrivateSessionBus>();
    ASSERT_TRUE(sessionBus->Start(10s)) << sessionBus->Output();
    logind = std::make_unique<FakeLogind>();
    ASSERT_TRUE(logind->started()) << logind->error();

    const std::string pki = bridge_sim_pki(kBridgeId);
    std::vector<std::string> simulatorCommand{"--fixture", bridge_sim_fixture("one-area.json"), "--https",
                                              "127.0.0.1:443", "--udp", "127.0.0.1:2100", "--link-pressed"};
    simulatorCommand.insert(simulatorCommand.end(), simulatorArguments.begin(), simulatorArguments.end());
    simulator = std::make_unique<BridgeSimProcess>(bridge_sim_binary(), pki, simulatorCommand);
    ASSERT_TRUE(simulator->started()) << simulator->output();

    const std::string dataFolder = scratch / "data";
    std::filesystem::create_directories(dataFolder + "/Corvane");
    std::filesystem::create_directories(scratch / "home");
    std::filesystem::create_directories(scratch / "config");
    std::filesystem::create_directories(scratch / "runtime");
    std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);

    SetEnv("HOME", scratch / "home");
    SetEnv("XDG_DATA_HOME", dataFolder);
    SetEnv("XDG_CONFIG_HOME", scratch / "config");
    SetEnv("XDG_RUNTIME_DIR", scratch / "runtime");
    SetEnv("XDG_SESSION_TYPE", "x11");
    SetEnv("WAYLAND_DISPLAY", "");
    SetEnv("QT_QPA_PLATFORM", "xcb");
    SetEnv("DISPLAY", display.name());
    SetEnv("PULSE_SERVER", pulse.Address());
    SetEnv("DBUS_SESSION_BUS_ADDRESS", sessionBus->Address());
    SetEnv("DBUS_SYSTEM_BUS_ADDRESS", logind->address());
    SetEnv("CORVANE_SIMULATOR_ROOTS", pki + "/roots.pem");
    // Update checks and analytics go to a loopback port where nothing listens, unless a test
    // points them at a peer.
    SetEnv("CORVANE_UPDATE_BASE", "https://127.0.0.1:9");
    SetEnv("CORVANE_ANALYTICS_HOST", "127.0.0.1:9");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // As in the remote-control rig: Mesa's GL driver unloaded at exit defeats both checkers, so
    // the program draws with Qt Quick's software renderer.
    SetEnv("QT_QUICK_BACKEND", "software");
#endif
}

void ProgramRigTest::TearDown() {
    program.Stop();
    for (auto it = savedEnvironment.rbegin(); it != savedEnvironment.rend(); ++it) {
        if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else ::unsetenv(it->first.c_str());
    }
}

std::string ProgramRigTest::ProgramBinary() {
    return std::string(CORVANE_BINARY_DIR) + "/bin/Corvane";
}

bool ProgramRigTest::StartProgram(const std::vector<std::string>& arguments, const std::string& binary) {
    WriteConfiguration(scratch / "data/Corvane/config.json");
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return program.Start(argv, scratch / "corvane.out");
}

void ProgramRigTest::SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty()) ::unsetenv(name.c_str());
    else ::setenv(name.c_str(), value.c_str(), 1);
}

void ProgramRigTest::WriteConfiguration(const std::string& path) {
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
    config["App"]["PublicControlPort"].SetUint(kProgramControlPort);
    EditConfiguration(config);
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    config.Accept(writer);
    ScratchFolder::write(path, buffer.GetString());
}

std::string ProgramRigTest::ProgramLog() const {
    const std::string log = scratch / "data/Corvane/log.txt";
    return std::filesystem::exists(log) ? ScratchFolder::read(log) : std::string();
}

std::string ProgramRigTest::ProgramOutput() const {
    const std::string crash = scratch / "data/Corvane/crash";
    constexpr size_t kCrashMarkerHeader = 44;
    std::string output = ScratchFolder::read(scratch / "corvane.out");
    output += "\n--- log.txt ---\n" + ProgramLog();
    if (std::filesystem::exists(crash)) {
        const std::string marker = ScratchFolder::read(crash);
        output += "\n--- crash ---\n" + (marker.size() > kCrashMarkerHeader ? marker.substr(kCrashMarkerHeader) : marker);
    }
    return output;
}

bool ProgramRigTest::WaitForLog(const std::string& text, std::chrono::milliseconds timeout, size_t count) const {
    return TestQt::RunEventsUntil([&] { return CountOf(ProgramLog(), text) >= count; }, timeout);
}

bool ProgramRigTest::Connect(RemoteClient& client) {
    return TestQt::RunEventsUntil(
        [&] {
            if (client.Connected()) return true;
            if (client.socket.state() == QAbstractSocket::UnconnectedState && program.Running()) client.Open();
            return false;
        },
        60s);
}

std::optional<ProgramStatus> ProgramRigTest::WaitForStatus(RemoteClient& client, size_t& from,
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

bool ProgramRigTest::FramesArrive(std::chrono::milliseconds timeout) {
    return TestQt::RunEventsUntil(
        [&] { return simulator->control("GET", "/control/frames?last=1").body.find("\"index\"") != std::string::npos; },
        timeout);
}

bool ProgramRigTest::StartVideoSession(RemoteClient& client, size_t& next) {
    if (!Connect(client) ||
        !WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; })) {
        return false;
    }
    simulator->control("DELETE", "/control/frames");
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    return WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }).has_value() &&
           FramesArrive();
}

std::unique_ptr<corvane::peer::OnlinePeer> ProgramRigTest::StartAnalyticsPeer() {
    const std::string pki = OnlinePkiDir();
    if (pki.empty()) return nullptr;
    corvane::peer::OnlinePeer::Options options;
    options.certificateFile = pki + "/leaf-localhost.pem";
    options.privateKeyFile = pki + "/leaf-localhost.key";
    auto peer = std::make_unique<corvane::peer::OnlinePeer>(options);
    SetEnv("CORVANE_ANALYTICS_HOST", "localhost:" + std::to_string(peer->HttpsPort()));
    SetEnv("CORVANE_ANALYTICS_API_KEY", kTestAnalyticsKey);
    SetEnv("CORVANE_ANALYTICS_ROOTS", pki + "/root-p256.pem");
    return peer;
}

WindowGeometry ProgramRigTest::GeometryOf(const std::string& window) const {
    // Lines of NAME=value.
    std::string shell = "\n";
    std::string output;
    display.run({"xdotool", "getwindowgeometry", "--shell", window}, &output);
    shell += output;
    const auto valueOf = [&](const std::string& name) {
        const std::string key = "\n" + name + "=";
        const size_t at = shell.find(key);
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size());
    };
    return WindowGeometry{valueOf("X"), valueOf("Y"), valueOf("WIDTH"), valueOf("HEIGHT")};
}

std::string ProgramRigTest::MainWindow() const {
    std::string list;
    display.run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid())}, &list);
    std::istringstream windows(list);
    std::string window;
    std::string widest;
    int widestWidth = 0;
    while (windows >> window) {
        const int width = GeometryOf(window).width;
        if (width > widestWidth) {
            widestWidth = width;
            widest = window;
        }
    }
    return widest;
}

}  // namespace corvane::test

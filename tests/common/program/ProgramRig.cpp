#include "common/program/ProgramRig.h"

#include "common/program/RemoteClient.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace corvane::test {

size_t OccurrencesOf(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

namespace {

// An address no bus library can connect to.
constexpr const char* kNoBus = "disabled:";

}  // namespace

ProgramRig::~ProgramRig() {
    program.Stop();
    RestoreEnvironment();
}

bool ProgramRig::Prepare(const Options& options) {
    TestQt::EnsureCoreApplication();
    if (!EnterNamespace(options) || !StartServers(options)) return false;
    MakeFolders();
    PointEnvironment();
    return !options.windowManager || StartWindowManager();
}

bool ProgramRig::StartWindowManager() {
    windowManager = std::make_unique<ChildProcess>();
    if (!windowManager->start({"openbox", "--sm-disable"})) return Fail("the window manager did not start");
    // It is managing once it publishes the desktops (an EWMH property only a window manager sets).
    const bool managing = TestQt::RunEventsUntil(
        [&] { return display.run({"xdotool", "get_num_desktops"}) == 0; }, std::chrono::seconds(10));
    return managing || Fail("the window manager did not take the display: " + windowManager->output());
}

bool ProgramRig::Fail(const std::string& reason) {
    problem = reason;
    return false;
}

bool ProgramRig::EnterNamespace(const Options& options) {
    if (options.bridgeOnLan) {
        lan = std::make_unique<NetworkNamespacePair>();
        if (!lan->ready()) return Fail("no LAN namespaces: " + lan->error());
        lanClient = std::make_unique<NetworkNamespace>(lan->client());
        lanBridge = std::make_unique<NetworkNamespace>(lan->bridge());
        if (!lanClient->valid() || !lanBridge->valid()) return Fail("LAN namespace: " + lanClient->error() + lanBridge->error());
        entered = std::make_unique<NetworkNamespace::Entered>(*lanClient);
        return entered->ok() ? true : Fail("the LAN namespace could not be entered");
    }
    if (!networkNamespace.valid()) return Fail("no network namespace: " + networkNamespace.error());
    entered = std::make_unique<NetworkNamespace::Entered>(networkNamespace);
    if (!entered->ok() || !networkNamespace.setLinkUp("lo", true)) {
        return Fail("the network namespace could not be entered");
    }
    return true;
}

bool ProgramRig::StartServers(const Options& options) {
    XvfbDisplay::Options server;
    server.extraArguments = options.displayArguments;
    if (!display.start(server)) return Fail("Xvfb: " + display.serverOutput());
    if (options.soundServer && !pulse.Start(options.sound)) return Fail("the sound server did not start");
    if (options.privateBuses) {
        sessionBus = std::make_unique<PrivateSessionBus>();
        if (!sessionBus->Start(std::chrono::seconds(10))) return Fail("session bus: " + sessionBus->Output());
        logind = std::make_unique<FakeLogind>();
        if (!logind->started()) return Fail("login manager: " + logind->error());
    }
    return !options.simulator || StartSimulator(options);
}

bool ProgramRig::StartSimulator(const Options& options) {
    simulatorPki = bridge_sim_pki(kBridgeId);
    simulatorOptions = options;
    return LaunchSimulator(bridge_sim_fixture("one-area.json"), true);
}

bool ProgramRig::LaunchSimulator(const std::string& fixture, bool linkPressed) {
    const Options& options = simulatorOptions;
    std::vector<std::string> command{"--fixture", fixture};
    if (options.bridgeOnLan) {
        const std::string address = NetworkNamespacePair::bridge_ip;
        command.insert(command.end(), {"--https", address + ":443", "--discovery", address});
    } else {
        command.insert(command.end(), {"--https", "127.0.0.1:443", "--udp", "127.0.0.1:2100"});
        if (linkPressed) command.push_back("--link-pressed");
    }
    command.insert(command.end(), options.simulatorArguments.begin(), options.simulatorArguments.end());
    // On the LAN the simulator starts in the bridge's namespace (its control API listens there).
    std::unique_ptr<NetworkNamespace::Entered> inBridge;
    if (lanBridge) inBridge = std::make_unique<NetworkNamespace::Entered>(*lanBridge);
    simulator = std::make_unique<BridgeSimProcess>(bridge_sim_binary(), simulatorPki, command);
    inBridge.reset();
    return simulator->started() ? true : Fail("simulator: " + simulator->output());
}

void ProgramRig::SwitchOffSimulator() {
    if (simulator) simulator->stop();
    simulator.reset();
}

bool ProgramRig::SwitchOnSimulator(const std::string& fixture, bool linkPressed) {
    return LaunchSimulator(fixture, linkPressed);
}

std::string ProgramRig::FixtureAsTheBridgeHasIt(const std::function<void(rapidjson::Document&)>& change) const {
    rapidjson::Document fixture;
    fixture.Parse(ScratchFolder::read(bridge_sim_fixture("one-area.json")).c_str());
    rapidjson::Document state;
    state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
    if (fixture.HasParseError() || state.HasParseError() || !state.IsObject() || !state.HasMember("applications"))
        return {};
    fixture["applications"].CopyFrom(state["applications"], fixture.GetAllocator());
    if (change) change(fixture);
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    fixture.Accept(writer);
    static int made = 0;
    const std::string path = scratch / ("bridge-" + std::to_string(++made) + ".json");
    ScratchFolder::write(path, text.GetString());
    return path;
}

ControlReply ProgramRig::SimulatorControl(const std::string& method, const std::string& target,
                                          const std::string& body) const {
    ControlReply reply;
    if (!simulator) return reply;
    if (!lanBridge) return simulator->control(method, target, body);
    lanBridge->runInside([&] { reply = simulator->control(method, target, body); });
    return reply;
}

void ProgramRig::MakeFolders() {
    for (const char* folder : {"data", "home", "config", "runtime"}) {
        std::filesystem::create_directories(scratch / folder);
    }
    std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
}

void ProgramRig::PointEnvironment() {
    SetEnv("HOME", scratch / "home");
    SetEnv("XDG_DATA_HOME", scratch / "data");
    SetEnv("XDG_CONFIG_HOME", scratch / "config");
    SetEnv("XDG_RUNTIME_DIR", scratch / "runtime");
    SetEnv("XDG_SESSION_TYPE", "x11");
    SetEnv("WAYLAND_DISPLAY", "");
    SetEnv("QT_QPA_PLATFORM", "xcb");
    SetEnv("DISPLAY", display.name());
    if (pulse.Running()) SetEnv("PULSE_SERVER", pulse.Address());
    // Without the private buses no bus at all: an unset session address would have the bus library
    // start a session bus of the machine's for the display (where dbus-launch is installed), and the
    // machine's system bus holds the desktop's own login manager.
    SetEnv("DBUS_SESSION_BUS_ADDRESS", sessionBus ? sessionBus->Address() : kNoBus);
    SetEnv("DBUS_SYSTEM_BUS_ADDRESS", logind ? logind->address() : kNoBus);
    if (simulator) {
        // A copy in the scratch folder, so that a program started with the build folder hidden
        // still finds the simulator's roots.
        const std::string roots = scratch / "simulator-roots.pem";
        std::filesystem::copy_file(simulatorPki + "/roots.pem", roots, std::filesystem::copy_options::overwrite_existing);
        SetEnv(lan ? "CORVANE_BRIDGE_ROOTS" : "CORVANE_SIMULATOR_ROOTS", roots);
    }
    // Update checks and analytics go to a loopback port where nothing listens, unless a test
    // points them at a peer.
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

void ProgramRig::SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty()) ::unsetenv(name.c_str());
    else ::setenv(name.c_str(), value.c_str(), 1);
}

void ProgramRig::RestoreEnvironment() {
    for (auto it = savedEnvironment.rbegin(); it != savedEnvironment.rend(); ++it) {
        if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else ::unsetenv(it->first.c_str());
    }
    savedEnvironment.clear();
}

std::string ProgramRig::Configuration(const std::function<void(rapidjson::Document&)>& change) const {
    const auto defaults = ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config", "--defaults"});
    rapidjson::Document config;
    config.Parse(defaults.output.c_str());
    if (defaults.exit_code != 0 || config.HasParseError() || !config.IsObject()) return {};
    if (change) change(config);
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    config.Accept(writer);
    return buffer.GetString();
}

bool ProgramRig::WriteConfiguration(const std::function<void(rapidjson::Document&)>& change) {
    const std::string text = Configuration(change);
    if (text.empty()) return Fail("corvane-config --defaults gave no configuration");
    std::filesystem::create_directories(DataFolder());
    ScratchFolder::write(DataFile("config.json"), text);
    return true;
}

void ProgramRig::DemoSettings(rapidjson::Document& config) {
    config["Core"]["UseSimulator"].SetBool(true);
    config["Core"]["LoggingEnabled"].SetBool(true);
    config["App"]["Agreement"].SetBool(true);
    config["App"]["StartSyncAtStartup"].SetBool(false);
}

void ProgramRig::VideoWithRemoteControl(rapidjson::Document& config) {
    config["Core"]["AppMode"]["Default"].SetString("Video", config.GetAllocator());
    config["App"]["PublicControlEnabled"].SetBool(true);
    config["App"]["PublicControlPort"].SetUint(kProgramControlPort);
}

std::string ProgramRig::ProgramBinary() {
    return std::string(CORVANE_BINARY_DIR) + "/bin/Corvane";
}

std::vector<std::string> ProgramRig::WithoutFileOverride() {
    if (::geteuid() != 0) return {};
    const std::string dropped = "-dac_override,-dac_read_search";
    return {"setpriv", "--bounding-set", dropped, "--inh-caps", dropped, "--"};
}

std::vector<std::string> ProgramRig::WithTheBuildFolderHidden() {
    return {"unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
            "mount -t tmpfs corvane-hidden-build \"$1\" && exec \"$2\"", "sh", CORVANE_BINARY_DIR};
}

std::vector<std::string> ProgramRig::WithTheProgramFolderReadOnly() {
    return {"unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
            "mount --bind -o ro \"$1\" \"$1\" && shift && exec \"$@\"", "sh", std::string(CORVANE_BINARY_DIR) + "/bin"};
}

bool ProgramRig::Start(const Command& command) {
    std::vector<std::string> argv = command.launcher;
    argv.push_back(command.binary.empty() ? ProgramBinary() : command.binary);
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    return program.Start(argv, scratch / "corvane.out");
}

bool ProgramRig::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // What was seen counts: a look at the window through xdotool can fail for a moment on a busy
    // machine, and asking once more after the wait would then undo a state already reached.
    bool reached = false;
    TestQt::RunEventsUntil(
        [&] {
            reached = done();
            return reached || !program.Running();
        },
        timeout);
    return reached;
}

std::string ProgramRig::ProgramLog() const {
    const std::string log = DataFile("log.txt");
    return std::filesystem::exists(log) ? ScratchFolder::read(log) : std::string();
}

int64_t ProgramRig::ProgramResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(program.Pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return 0;
}

bool ProgramRig::WaitForLog(const std::string& text, std::chrono::milliseconds timeout, size_t count) const {
    return TestQt::RunEventsUntil([&] { return OccurrencesOf(ProgramLog(), text) >= count; }, timeout);
}

std::string ProgramRig::ProgramOutput() const {
    const std::string crash = DataFile("crash");
    constexpr size_t kCrashMarkerHeader = 44;
    std::string output = ScratchFolder::read(scratch / "corvane.out");
    output += "\n--- log.txt ---\n" + ProgramLog();
    if (std::filesystem::exists(crash)) {
        const std::string marker = ScratchFolder::read(crash);
        output += "\n--- crash ---\n";
        output += marker.size() > kCrashMarkerHeader ? marker.substr(kCrashMarkerHeader) : marker;
    }
    if (const std::string ending = program.Ending(); !ending.empty()) {
        output += "\n--- the program ended: " + ending + " ---\n";
    }
    return output;
}

bool ProgramRig::FramesArrive(std::chrono::milliseconds timeout) {
    return TestQt::RunEventsUntil(
        [&] { return SimulatorControl("GET", "/control/frames?last=1").body.find("\"index\"") != std::string::npos; },
        timeout);
}

std::string ProgramRig::StreamingArea() const {
    rapidjson::Document state;
    state.Parse(SimulatorControl("GET", "/control/state").body.c_str());
    if (!state.IsObject() || !state.HasMember("areas") || !state["areas"].IsArray()) {
        return {};
    }
    for (const auto& area : state["areas"].GetArray()) {
        if (area.IsObject() && area.HasMember("active") && area["active"].IsBool() && area["active"].GetBool() &&
            area.HasMember("v2id") && area["v2id"].IsString()) {
            return area["v2id"].GetString();
        }
    }
    return {};
}

}  // namespace corvane::test

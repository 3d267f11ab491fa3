#include "app/program/ProgramRig.h"

#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace AppTest {

using corvane::test::ChildProcess;
using corvane::test::ScratchFolder;
using namespace std::chrono_literals;

ProgramRig::ProgramRig() = default;

ProgramRig::~ProgramRig() {
    Stop();
    for (auto it = savedEnvironment.rbegin(); it != savedEnvironment.rend(); ++it) {
        if (it->second) {
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
}

bool ProgramRig::Prepare() {
    TestQt::EnsureCoreApplication();
    if (!networkNamespace.valid()) {
        problem = networkNamespace.error();
        return false;
    }
    entered = std::make_unique<corvane::test::NetworkNamespace::Entered>(networkNamespace);
    if (!entered->ok() || !networkNamespace.setLinkUp("lo", true)) {
        problem = "cannot enter the network namespace";
        return false;
    }
    if (!display.start()) {
        problem = display.serverOutput();
        return false;
    }
    if (!pulse.Start()) {
        problem = "the sound server did not start";
        return false;
    }
    pki = corvane::test::bridge_sim_pki(kBridgeId);
    simulator = std::make_unique<corvane::test::BridgeSimProcess>(
        corvane::test::bridge_sim_binary(), pki,
        std::vector<std::string>{"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--https",
                                 "127.0.0.1:443", "--udp", "127.0.0.1:2100", "--link-pressed"});
    if (!simulator->started()) {
        problem = simulator->output();
        return false;
    }
    for (const char* folder : {"data", "home", "config", "runtime"}) {
        std::filesystem::create_directories(scratch / folder);
    }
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
    // Mesa's GL driver is unloaded at exit, taking the roots of the blocks it keeps with it from the
    // leak checker and stopping the thread sanitizer, which was told to ignore it: under both the
    // program draws with Qt Quick's software renderer.
    SetEnv("QT_QUICK_BACKEND", "software");
#endif
    return true;
}

std::string ProgramRig::Configuration(const std::function<void(rapidjson::Document&)>& change) const {
    const auto defaults = ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config", "--defaults"});
    rapidjson::Document config;
    config.Parse(defaults.output.c_str());
    if (defaults.exit_code != 0 || config.HasParseError() || !config.IsObject()) {
        return {};
    }
    config["Core"]["UseSimulator"].SetBool(true);
    config["Core"]["LoggingEnabled"].SetBool(true);
    config["App"]["Agreement"].SetBool(true);
    config["App"]["StartSyncAtStartup"].SetBool(false);
    if (change) {
        change(config);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    config.Accept(writer);
    return buffer.GetString();
}

bool ProgramRig::Start(bool withoutFileOverride) {
    const int fd = ::open((scratch / "corvane.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::vector<std::string> command;
    if (withoutFileOverride && ::geteuid() == 0) {
        const std::string dropped = "-dac_override,-dac_read_search";
        command = {"setpriv", "--bounding-set", dropped, "--inh-caps", dropped, "--"};
    }
    command.push_back(std::string(CORVANE_BINARY_DIR) + "/bin/Corvane");
    pid = ChildProcess::spawn(command, -1, fd);
    ::close(fd);
    return pid > 0;
}

int ProgramRig::Stop() {
    if (pid <= 0) {
        return -1;
    }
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

bool ProgramRig::Running() const {
    if (pid <= 0) {
        return false;
    }
    // Looks without reaping, so that Stop still gets the exit status.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool ProgramRig::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return TestQt::RunEventsUntil([&] { return done() || !Running(); }, timeout) && done();
}

std::string ProgramRig::Log() const {
    const std::string log = DataFile("log.txt");
    return std::filesystem::exists(log) ? ScratchFolder::read(log) : std::string();
}

std::string ProgramRig::Output() const {
    return ScratchFolder::read(scratch / "corvane.out") + "\n--- log.txt ---\n" + Log();
}

void ProgramRig::SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty()) {
        ::unsetenv(name.c_str());
    } else {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

}  // namespace AppTest

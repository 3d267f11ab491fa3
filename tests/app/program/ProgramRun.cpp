#include "app/program/ProgramRun.h"

#include "common/sim/ChildProcess.h"
#include "common/wait/Eventually.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace corvane::test {

namespace {

const std::string kBinaryFolder = std::string(CORVANE_BINARY_DIR) + "/bin";

}  // namespace

ProgramRun::~ProgramRun() {
    Stop();
}

bool ProgramRun::Start(const Options& options) {
    if (!networkNamespace.valid()) {
        error = "no network namespace: " + networkNamespace.error();
        return false;
    }
    entered = std::make_unique<NetworkNamespace::Entered>(networkNamespace);
    if (!entered->ok() || !networkNamespace.setLinkUp("lo", true)) {
        error = "the network namespace could not be entered";
        return false;
    }
    XvfbDisplay::Options server;
    server.extraArguments = options.serverArguments;
    if (!display.start(server)) {
        error = "Xvfb: " + display.serverOutput();
        return false;
    }
    for (const char* folder : {"data/Corvane", "home", "config", "runtime"}) {
        std::filesystem::create_directories(scratch / folder);
    }
    std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
    if (!WriteConfiguration(options)) {
        return false;
    }
    const int output = ::open((scratch / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0) {
        error = "the output file could not be made";
        return false;
    }
    // The program's environment is given to it alone; the test process keeps its own.
    pid = ChildProcess::spawn({"env", "-u", "WAYLAND_DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS",
                               "HOME=" + (scratch / "home"), "XDG_DATA_HOME=" + (scratch / "data"),
                               "XDG_CONFIG_HOME=" + (scratch / "config"), "XDG_RUNTIME_DIR=" + (scratch / "runtime"),
                               "XDG_SESSION_TYPE=x11", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(),
                               // Update checks and analytics go to a loopback port where nothing listens.
                               "CORVANE_UPDATE_BASE=https://127.0.0.1:9", "CORVANE_ANALYTICS_HOST=127.0.0.1:9",
#if defined(__SANITIZE_ADDRESS__)
                               // Mesa's GL driver unloads before the leak check (see RemoteControlProgramTest).
                               "QT_QUICK_BACKEND=software",
#endif
                               kBinaryFolder + "/Corvane"},
                              -1, output);
    ::close(output);
    if (pid <= 0) {
        error = "Corvane could not be started";
        return false;
    }
    return true;
}

bool ProgramRun::WriteConfiguration(const Options& options) {
    const CommandResult defaults = ChildProcess::run({kBinaryFolder + "/corvane-config", "--defaults"});
    rapidjson::Document config;
    config.Parse(defaults.output.c_str());
    if (defaults.exit_code != 0 || config.HasParseError() || !config.IsObject()) {
        error = "corvane-config --defaults: " + defaults.output;
        return false;
    }
    if (options.configure) {
        options.configure(config);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    config.Accept(writer);
    ScratchFolder::write(scratch / "data/Corvane/config.json", buffer.GetString());
    return true;
}

bool ProgramRun::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) {
    Eventually(
        [&] {
            if (LogText().find(text) != std::string::npos) {
                return true;
            }
            // A program that has ended logs nothing more.
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            return false;
        },
        timeout, std::chrono::milliseconds(50));
    return LogText().find(text) != std::string::npos;
}

bool ProgramRun::WaitForDataFile(const std::string& name, std::chrono::milliseconds timeout) const {
    return Eventually([&] { return std::filesystem::exists(scratch / ("data/Corvane/" + name)); }, timeout,
                      std::chrono::milliseconds(50));
}

int ProgramRun::Stop() {
    if (pid <= 0) {
        return -1;
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    const bool ended = Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
    return ended ? ChildProcess::exit_code_of(status) : -1;
}

std::string ProgramRun::Output() const {
    return ScratchFolder::read(scratch / "output.txt");
}

std::string ProgramRun::LogText() const {
    const std::string log = scratch / "data/Corvane/log.txt";
    return std::filesystem::exists(log) ? ScratchFolder::read(log) : std::string();
}

}  // namespace corvane::test

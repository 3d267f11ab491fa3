#include "tests/common/display/XvfbDisplay.h"

#include "tests/common/sim/ChildProcess.h"
#include "tests/common/wait/Eventually.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace corvane::test {
namespace {

using Clock = std::chrono::steady_clock;

// Millimetres for a pixel count at 96 dots per inch, as xrandr wants a physical size.
int Millimetres(int pixels) {
    return pixels * 254 / 960;
}

std::string Geometry(const XvfbDisplay::Monitor& monitor) {
    std::ostringstream text;
    text << monitor.width << '/' << Millimetres(monitor.width) << 'x' << monitor.height << '/'
         << Millimetres(monitor.height) << '+' << monitor.x << '+' << monitor.y;
    return text.str();
}

// The output Xvfb gives its one screen.
constexpr const char* screenOutput = "screen";

}  // namespace

XvfbDisplay::~XvfbDisplay() {
    stop();
    if (!outputPath.empty()) {
        std::remove(outputPath.c_str());
    }
}

bool XvfbDisplay::start(const Options& options, std::chrono::milliseconds timeout) {
    if (running()) {
        return true;
    }
    // The server would take the lowest free number, which a server just stopped by a parallel test
    // frees again at once; a test that expects its stopped server to stay gone would then reach
    // another one. A random number from a wide range makes such reuse unlikely; a taken number
    // makes the server exit, and the next attempt draws again.
    std::random_device seed;
    std::uniform_int_distribution<int> numbers(100, 29999);
    const Clock::time_point deadline = Clock::now() + timeout;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (startOnDisplay(numbers(seed), options, left)) {
            return true;
        }
    }
    return false;
}

bool XvfbDisplay::startOnDisplay(int display, const Options& options, std::chrono::milliseconds timeout) {
    if (!outputPath.empty()) {
        std::remove(outputPath.c_str());
    }
    char outputTemplate[] = "/tmp/corvane-xvfb-XXXXXX";
    const int outputFd = mkstemp(outputTemplate);
    if (outputFd < 0) {
        return false;
    }
    outputPath = outputTemplate;

    int readyPipe[2];
    if (pipe2(readyPipe, O_CLOEXEC) != 0) {
        close(outputFd);
        return false;
    }
    // The server writes its display number to descriptor 3 once it accepts connections.
    constexpr int childReadyFd = 3;
    const int writeFd = fcntl(readyPipe[1], F_DUPFD_CLOEXEC, 10);
    close(readyPipe[1]);

    std::vector<std::string> argv = {"Xvfb",    ":" + std::to_string(display), "-displayfd", std::to_string(childReadyFd),
                                     "-screen", "0",          std::to_string(options.width) + "x" +
                                                                    std::to_string(options.height) + "x" +
                                                                    std::to_string(options.depth),
                                     "-noreset", "-nolisten", "tcp"};
    argv.insert(argv.end(), options.extraArguments.begin(), options.extraArguments.end());
    std::vector<char*> arguments;
    for (std::string& argument : argv) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeFd, childReadyFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "Xvfb", &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(writeFd);
    close(outputFd);
    if (spawned != 0) {
        close(readyPipe[0]);
        return false;
    }
    pid = child;

    const Clock::time_point deadline = Clock::now() + timeout;
    const bool numbered = waitForDisplayNumber(readyPipe[0], timeout);
    close(readyPipe[0]);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!numbered || !acceptsConnections(std::max(left, std::chrono::milliseconds(100)))) {
        stop();
        return false;
    }
    return true;
}

bool XvfbDisplay::waitForDisplayNumber(int readFd, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{readFd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t count = read(readFd, buffer, sizeof(buffer));
        if (count <= 0) {
            return false;  // the server ended before it was ready
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    displayNumber = std::atoi(text.c_str());
    return displayNumber >= 0;
}

bool XvfbDisplay::acceptsConnections(std::chrono::milliseconds timeout) const {
    const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(displayNumber);
    // The server said it is ready, so this only covers a socket that is still being made.
    return Eventually(
        [&] {
            const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
            const bool connected = connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(socketFd);
            return connected;
        },
        timeout, std::chrono::milliseconds(10));
}

void XvfbDisplay::stop() {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    int status = 0;
    if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(5),
                    std::chrono::milliseconds(5))) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

std::string XvfbDisplay::name() const {
    return ":" + std::to_string(displayNumber);
}

std::string XvfbDisplay::serverOutput() const {
    std::ifstream file(outputPath);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int XvfbDisplay::run(const std::vector<std::string>& argv, std::string* output) const {
    std::vector<std::string> command = {"env", "DISPLAY=" + name()};
    command.insert(command.end(), argv.begin(), argv.end());
    const CommandResult result = ChildProcess::run(command);
    if (output != nullptr) {
        *output = result.output;
    }
    return result.exit_code;
}

XvfbDisplay::ExportedDisplay::ExportedDisplay(const XvfbDisplay& server) {
    const char* previous = std::getenv("DISPLAY");
    hadValue = previous != nullptr;
    oldValue = hadValue ? previous : "";
    setenv("DISPLAY", server.name().c_str(), 1);
}

XvfbDisplay::ExportedDisplay::~ExportedDisplay() {
    if (hadValue) {
        setenv("DISPLAY", oldValue.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

std::vector<std::string> XvfbDisplay::monitorNames() const {
    std::string listing;
    std::vector<std::string> names;
    if (run({"xrandr", "--listmonitors"}, &listing) != 0) {
        return names;
    }
    // "Monitors: 2" then lines like " 0: +*LEFT 960/254x1080/285+0+0  screen".
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string index;
        std::string monitor;
        if (fields >> index >> monitor) {
            names.push_back(monitor.substr(monitor.find_first_not_of("+*")));
        }
    }
    return names;
}

bool XvfbDisplay::setMonitors(const std::vector<Monitor>& monitors) {
    const std::vector<std::string> existing = monitorNames();
    for (std::size_t index = 0; index < monitors.size(); ++index) {
        const Monitor& monitor = monitors[index];
        const std::string output = index == 0 ? screenOutput : "none";
        if (run({"xrandr", "--setmonitor", monitor.name, Geometry(monitor), output}) != 0) {
            return false;
        }
    }
    // Monitors left from before (the automatic one included, once its output is taken) go.
    for (const std::string& old : existing) {
        bool kept = false;
        for (const Monitor& monitor : monitors) {
            kept = kept || monitor.name == old;
        }
        if (!kept) {
            run({"xrandr", "--delmonitor", old});
        }
    }
    return monitorNames().size() == monitors.size();
}

bool XvfbDisplay::resizeScreen(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string listing;
    if (run({"xrandr", "--current"}, &listing) != 0) {
        return false;
    }
    // Mode lines read "   1920x1080      0.00*"; the mode is named after its size.
    if (listing.find("   " + size + " ") == std::string::npos) {
        // Xvfb takes any timings: these only have to be consistent.
        const auto total = [](int pixels, int margin) { return std::to_string(pixels + margin); };
        if (run({"xrandr", "--newmode", size, "100", std::to_string(width), total(width, 48), total(width, 80),
                 total(width, 160), std::to_string(height), total(height, 3), total(height, 8), total(height, 30)}) != 0 ||
            run({"xrandr", "--addmode", screenOutput, size}) != 0) {
            return false;
        }
    }
    return run({"xrandr", "-s", size}) == 0;
}

}  // namespace corvane::test

#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvane::test {

// A private X server for tests: `Xvfb -noreset` on a free display number drawn at random (so
// parallel suites never collide), ready to accept connections when start() returns.
// Stopped with SIGTERM when the object goes. The test decides whether to export DISPLAY.
class XvfbDisplay {
public:
    struct Options {
        int width = 1920;
        int height = 1080;
        int depth = 24;
        // Appended to the server's command line (for example "+extension", "RECORD").
        std::vector<std::string> extraArguments;
    };

    // One RandR monitor: a rectangle of the screen in pixels, with the name the server reports.
    struct Monitor {
        std::string name;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Starts the server and waits until it accepts connections; false (with the server's output
    // in serverOutput()) when it did not come up within the time-out.
    bool start(const Options& options, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    bool start() { return start(Options{}); }
    // Stops the server and waits for it; does nothing when it is not running.
    void stop();

    bool running() const { return pid > 0; }
    int number() const { return displayNumber; }
    // The server process (-1 when it is not running).
    pid_t processId() const { return pid; }
    // ":N", the value for DISPLAY.
    std::string name() const;
    // What the server printed (warnings, errors).
    std::string serverOutput() const;

    // Replaces the server's monitors with these (`xrandr --setmonitor`); the first one takes the
    // screen's output, so exactly these monitors are listed. A running Qt program sees the change
    // (its screens are added and removed).
    bool setMonitors(const std::vector<Monitor>& monitors);
    // The monitor names `xrandr --listmonitors` reports, in its order.
    std::vector<std::string> monitorNames() const;
    // Gives the screen another size (`xrandr -s`, no larger than the size it started with), first
    // adding a mode of that size to the screen's output when it has none. Monitors set by
    // setMonitors stay where they are, also when they now lie partly outside the screen.
    bool resizeScreen(int width, int height);

    // Runs a command with DISPLAY set to this server; returns its exit code (128 + signal when
    // killed, -1 when it could not run) and fills `output` with its stdout and stderr.
    int run(const std::vector<std::string>& argv, std::string* output = nullptr) const;

    // Points this process's DISPLAY at the server while it lives, then restores the old value.
    // Set it before any thread reads the environment (Qt reads it when its application starts).
    class ExportedDisplay {
    public:
        explicit ExportedDisplay(const XvfbDisplay& server);
        ~ExportedDisplay();
        ExportedDisplay(const ExportedDisplay&) = delete;
        ExportedDisplay& operator=(const ExportedDisplay&) = delete;

    private:
        bool hadValue = false;
        std::string oldValue;
    };

private:
    bool startOnDisplay(int display, const Options& options, std::chrono::milliseconds timeout);
    bool waitForDisplayNumber(int readFd, std::chrono::milliseconds timeout);
    bool acceptsConnections(std::chrono::milliseconds timeout) const;

    pid_t pid = -1;
    int displayNumber = -1;
    std::string outputPath;
};

}  // namespace corvane::test

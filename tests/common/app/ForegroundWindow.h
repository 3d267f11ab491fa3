#pragma once

#include "common/display/XvfbDisplay.h"
#include "common/sim/ChildProcess.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace corvane::test {

// corvane-test-window copied under another program's file name, with one titled window that it
// makes the active one.
class ForegroundWindow {
public:
    bool Open(const std::string& folder, const std::string& executableName, const std::string& title) {
        const std::string copy = folder + "/" + executableName;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::copy_file(std::string(CORVANE_BINARY_DIR) + "/bin/corvane-test-window", copy,
                                        std::filesystem::copy_options::overwrite_existing, error)) {
            return false;
        }
        ::chmod(copy.c_str(), 0700);
        return process.start({copy, "--title", title, "--activate"}) &&
               process.wait_for_output("window ", std::chrono::seconds(10));
    }
    // The X window id it printed.
    std::string WindowId() const {
        const std::string& output = process.output();
        const size_t at = output.find("window ");
        return at == std::string::npos ? std::string() : output.substr(at + 7, output.find('\n', at) - at - 7);
    }
    ~ForegroundWindow() {
        process.close_stdin();
        process.finish(std::chrono::seconds(5));
    }

private:
    ChildProcess process;
};

// The X window that has the input focus, and the process that owns it (_NET_WM_PID).
struct Focus {
    std::string window;
    std::string pid;
};

inline Focus FocusOf(const XvfbDisplay& display) {
    Focus focus;
    display.run({"xdotool", "getwindowfocus"}, &focus.window);
    while (!focus.window.empty() && (focus.window.back() == '\n' || focus.window.back() == ' '))
        focus.window.pop_back();
    display.run({"xdotool", "getwindowpid", focus.window}, &focus.pid);
    while (!focus.pid.empty() && focus.pid.back() == '\n')
        focus.pid.pop_back();
    return focus;
}

}  // namespace corvane::test

#pragma once

#include "common/sim/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

// A running program with one titled window on the test display (DISPLAY of this process); its
// executable is a copy of the test-window program under the name the test chooses, as a game's
// would be. With `activate` the window becomes the active one. Closing it ends the program.
class GameWindow {
public:
    GameWindow(const std::string& executable, const std::string& title, bool activate) {
        std::filesystem::create_directories(std::filesystem::path(executable).parent_path());
        if (!std::filesystem::exists(executable)) {
            std::filesystem::copy_file(std::string(CORVANE_BINARY_DIR) + "/bin/corvane-test-window", executable);
        }
        std::vector<std::string> argv = {executable, "--title", title};
        if (activate) {
            argv.push_back("--activate");
        }
        started = process.start(argv) && process.wait_for_output("window ", std::chrono::seconds(10));
    }
    ~GameWindow() { Close(); }
    void Close() {
        if (process.running()) {
            process.close_stdin();
            process.finish(std::chrono::seconds(10));
        }
    }
    bool started = false;
    ChildProcess process;
};

}  // namespace corvane::test

#pragma once

#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/netns/NetworkNamespace.h"

#include <rapidjson/document.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {

// build/bin/Corvane started as a user starts it, on a private Xvfb, inside a network namespace of
// the test's own (it reaches nothing but its own loopback), with its home, data, settings and
// runtime folders in a scratch folder. What it prints goes to a file (Output); its log is read from
// its data folder. Stopped with SIGTERM, an ordinary quit, when the object goes.
class ProgramRun {
public:
    struct Options {
        // Appended to the X server's command line (for example "-extension", "RECORD").
        std::vector<std::string> serverArguments;
        // Changes to the default configuration written as config.json before the start.
        std::function<void(rapidjson::Document&)> configure;
    };

    ProgramRun() = default;
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // False, with the reason in Error(), when something the program needs could not be made.
    bool Start(const Options& options);
    // Waits until the program's log.txt holds `text`; false when it ended or the time passed first.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits until the program's data folder holds `name` (".cfg" is written by the first save, which
    // follows the main initialisation); false when the time passed first.
    bool WaitForDataFile(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // SIGTERM, then the exit code (128 + signal when killed, -1 when it would not end).
    int Stop();

    std::string Output() const;
    // log.txt of the program's data folder; empty when it has none.
    std::string LogText() const;
    const std::string& Error() const { return error; }

private:
    bool WriteConfiguration(const Options& options);

    ScratchFolder scratch;
    NetworkNamespace networkNamespace;
    std::unique_ptr<NetworkNamespace::Entered> entered;
    XvfbDisplay display;
    pid_t pid = -1;
    std::string error;
};

}  // namespace corvane::test

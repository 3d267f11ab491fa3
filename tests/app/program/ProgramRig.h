#pragma once

#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/netns/NetworkNamespace.h"
#include "common/pulse/PulseServer.h"
#include "common/sim/BridgeSimProcess.h"

#include <rapidjson/document.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AppTest {

// The real build/bin/Corvane as a child process, as scripts/run.sh --demo starts it: under Xvfb
// with a private PulseAudio, in simulator mode against the bridge simulator ("one-area.json", link
// button pressed), with HOME and the XDG folders in a scratch folder. Everything runs in a network
// namespace of the rig's own, so the simulator's fixed ports cannot meet another test's and a
// program that searches the network for bridges finds only loopback.
class ProgramRig {
public:
    static constexpr const char* kBridgeId = "a1b2c3fffe123456";

    ProgramRig();
    ~ProgramRig();
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    // Starts the namespace, the display, the sound server and the simulator, and points the
    // environment at the scratch folder; false (with `Problem`) when one of them fails.
    bool Prepare();
    const std::string& Problem() const { return problem; }

    // The program's data folder ($XDG_DATA_HOME/Corvane); not created by the rig.
    std::string DataFolder() const { return scratch / "data/Corvane"; }
    std::string DataFile(const std::string& name) const { return DataFolder() + "/" + name; }

    // The defaults of corvane-config, in simulator mode with logging on and the terms accepted, no
    // sync at start-up, changed further by `change` (empty on failure).
    std::string Configuration(const std::function<void(rapidjson::Document&)>& change = {}) const;

    // Starts the program with its standard output and error in a file. With `withoutFileOverride`
    // a program run as root cannot read files its mode forbids (the capabilities that let root
    // pass file permissions are dropped), as an ordinary user's program could not.
    bool Start(bool withoutFileOverride = false);
    // SIGTERM (an ordinary quit); the exit code, 128 + signal when killed, -1 when not running.
    int Stop();
    bool Running() const;
    // Waits (running Qt events) until `done` holds, the program ends or the time-out passes.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // log.txt (empty when there is none).
    std::string Log() const;
    // What the program printed, then log.txt: for failure messages.
    std::string Output() const;
    corvane::test::BridgeSimProcess& Simulator() { return *simulator; }

private:
    void SetEnv(const std::string& name, const std::string& value);

    corvane::test::ScratchFolder scratch;
    corvane::test::NetworkNamespace networkNamespace;
    std::unique_ptr<corvane::test::NetworkNamespace::Entered> entered;
    corvane::test::XvfbDisplay display;
    corvane::test::PulseServer pulse;
    std::unique_ptr<corvane::test::BridgeSimProcess> simulator;
    std::string pki;
    pid_t pid = -1;
    std::string problem;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

}  // namespace AppTest

#pragma once

#include "common/dbus/PrivateSessionBus.h"
#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/logind/FakeLogind.h"
#include "common/netns/NetworkNamespace.h"
#include "common/netns/NetworkNamespacePair.h"
#include "common/program/ProgramProcess.h"
#include "common/pulse/PulseServer.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/sim/ChildProcess.h"

#include <rapidjson/document.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// How often `needle` occurs in `text` (occurrences that do not overlap).
size_t OccurrencesOf(const std::string& text, const std::string& needle);

// The real build/bin/Corvane as a child process, in the surroundings scripts/run.sh --demo gives
// it: a private Xvfb display, a private PulseAudio and the bridge simulator ("one-area.json", link
// button pressed), with HOME and the XDG folders in a scratch folder. Everything runs in a network
// namespace of the rig's own, so the simulator's fixed ports and the remote control's port cannot
// meet another test's, and a program that searches the network for bridges finds only loopback.
// The environment the program inherits is set in the test process and given back when the rig goes
// (or at RestoreEnvironment).
class ProgramRig {
public:
    static constexpr const char* kBridgeId = "a1b2c3fffe123456";

    struct Options {
        // Appended to the X server's command line (for example "-extension", "RECORD").
        std::vector<std::string> displayArguments;
        bool soundServer = true;
        PulseServerOptions sound;
        // A private session bus, and a stand-in login manager on a private system bus. Without
        // them the program has no bus at all (neither the machine's session bus nor its system bus).
        bool privateBuses = false;
        bool simulator = true;
        // The program's namespace and the simulator's are joined by a veth pair (a wired LAN, see
        // NetworkNamespacePair): the simulator is found by discovery at 10.77.0.2 and its roots are
        // named by CORVANE_BRIDGE_ROOTS, which the program reads outside simulator mode only when
        // started with its test switch ("-test").
        bool bridgeOnLan = false;
        // Appended to the simulator's command line.
        std::vector<std::string> simulatorArguments;
        // A window manager (openbox) on the display, for tests that click windows as a user does:
        // it gives windows focus, stacking and the desktop's window list.
        bool windowManager = false;
    };

    // How the program is started: `binary` (the build's when empty) with `arguments`, behind
    // `launcher`, a command that runs the rest of its line.
    struct Command {
        std::vector<std::string> launcher;
        std::string binary;
        std::vector<std::string> arguments;
    };

    ProgramRig() = default;
    ~ProgramRig();
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    // Makes the namespace, the display and what the options ask for, and points the environment at
    // them and at the scratch folder; false (with the reason in Problem) when one of them fails.
    bool Prepare(const Options& options);
    bool Prepare() { return Prepare(Options{}); }
    const std::string& Problem() const { return problem; }
    // Sets a variable for the program (unset when `value` is empty); given back later.
    void SetEnv(const std::string& name, const std::string& value);
    void RestoreEnvironment();

    // The program's data folder ($XDG_DATA_HOME/Corvane); made by WriteConfiguration or the program.
    std::string DataFolder() const { return scratch / "data/Corvane"; }
    std::string DataFile(const std::string& name) const { return DataFolder() + "/" + name; }

    // The built-in defaults of corvane-config changed by `change`, as text; empty on failure.
    std::string Configuration(const std::function<void(rapidjson::Document&)>& change) const;
    // Writes that configuration as the program's config.json.
    bool WriteConfiguration(const std::function<void(rapidjson::Document&)>& change);
    // Simulator mode with the log on and the terms accepted, no sync at start-up.
    static void DemoSettings(rapidjson::Document& config);
    // Video as the mode to sync in, and the remote control on (at kProgramControlPort).
    static void VideoWithRemoteControl(rapidjson::Document& config);

    static std::string ProgramBinary();
    // A launcher under which a program run as root cannot read files its mode forbids (the
    // capabilities that let root pass file permissions are dropped), as an ordinary user's program
    // could not; none when the tests do not run as root.
    static std::vector<std::string> WithoutFileOverride();
    // A launcher that runs the program in a mount namespace where the build folder is an empty file
    // system, so that nothing of the build can be what an installed program uses (needs root).
    static std::vector<std::string> WithTheBuildFolderHidden();
    // A launcher that runs the program with its own folder mounted read-only in a mount namespace of
    // its own: the user cannot write the installation, as with the system's package (needs root).
    static std::vector<std::string> WithTheProgramFolderReadOnly();
    // Starts the program with its standard output and error in a file (see ProgramOutput).
    bool Start(const Command& command);
    bool Start() { return Start(Command{}); }
    // Waits (running Qt events) until `done` holds, the program ends or the time passes; whether
    // `done` holds.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // log.txt of the program's data folder (empty when there is none).
    std::string ProgramLog() const;
    // The running program's resident memory (VmRSS) in bytes, 0 when it cannot be read.
    int64_t ProgramResidentBytes() const;
    // Waits until the log holds the text (at least `count` times).
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout, size_t count = 1) const;
    // What the program printed, then its log, and the frames of a crash when it left one.
    std::string ProgramOutput() const;
    // A request to the simulator's control API, from its own namespace when it runs on the LAN.
    ControlReply SimulatorControl(const std::string& method, const std::string& target,
                                  const std::string& body = "") const;
    // Whether the simulator received a frame within the time.
    bool FramesArrive(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The v2 id of the simulator's area that is streamed to now (empty when none is).
    std::string StreamingArea() const;

    // The simulator switched off as a bridge is (its ports closed, every connection broken), and
    // on again from `fixture` (a bridge keeps what it knows across a restart: the test hands it the
    // state it is to come back with), with the link button pressed or not. Loopback rigs only.
    void SwitchOffSimulator();
    bool SwitchOnSimulator(const std::string& fixture, bool linkPressed);
    // The rig's fixture as the simulator has it now: its applications (with those paired since the
    // start) in place of the fixture's, changed by `change`, written to the scratch folder.
    std::string FixtureAsTheBridgeHasIt(const std::function<void(rapidjson::Document&)>& change = {}) const;

    ScratchFolder scratch;
    NetworkNamespace networkNamespace;
    std::unique_ptr<NetworkNamespacePair> lan;
    std::unique_ptr<NetworkNamespace> lanClient;
    std::unique_ptr<NetworkNamespace> lanBridge;
    std::unique_ptr<NetworkNamespace::Entered> entered;
    XvfbDisplay display;
    PulseServer pulse;
    std::unique_ptr<PrivateSessionBus> sessionBus;
    std::unique_ptr<FakeLogind> logind;
    std::unique_ptr<BridgeSimProcess> simulator;
    ProgramProcess program;
    std::unique_ptr<ChildProcess> windowManager;

private:
    bool StartWindowManager();
    bool EnterNamespace(const Options& options);
    bool StartSimulator(const Options& options);
    bool LaunchSimulator(const std::string& fixture, bool linkPressed);
    bool StartServers(const Options& options);
    void MakeFolders();
    void PointEnvironment();
    bool Fail(const std::string& reason);

    std::string simulatorPki;
    Options simulatorOptions;
    std::string problem;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

}  // namespace corvane::test

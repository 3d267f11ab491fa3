#pragma once

// The running program under test: build/bin/Corvane in simulator mode (as scripts/run.sh --demo
// starts it) under a private Xvfb with a private PulseAudio and the bridge simulator, all inside a
// network namespace of the test's own, so that the simulator's fixed ports and the remote
// control's port cannot meet another test's. The test talks to the program through the remote
// control (WebSocket) and watches the simulator, the program's files and its output.

#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/netns/NetworkNamespace.h"
#include "common/pulse/PulseServer.h"
#include "common/sim/BridgeSimProcess.h"

#include <rapidjson/document.h>

#include <QString>
#include <QWebSocket>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// One app_state_update message of the remote control, read back from its text.
struct ProgramStatus {
    std::string state;
    std::string mode;
    std::string intensity;
    int bri = -1;
};

std::optional<ProgramStatus> ParseProgramStatus(const std::string& text);

inline bool IsSyncing(const ProgramStatus& status) { return status.state == "syncing"; }
// Connected to the bridge and not syncing.
inline bool IsIdle(const ProgramStatus& status) { return status.state == "bridge_connected"; }

// A remote-control client that keeps every text message.
class ControlClient {
public:
    explicit ControlClient(const QString& origin = QString());
    void Open(quint16 port);
    void Send(const std::string& text);
    bool Connected() const;

    QWebSocket socket;
    std::vector<std::string> messages;
    bool everConnected = false;
    bool disconnected = false;
};

// Corvane as a child process with its output in a file.
class ProgramProcess {
public:
    ~ProgramProcess() { Stop(); }
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile);
    // SIGTERM is an ordinary quit; returns the exit code (128 + signal when killed).
    int Stop();
    bool Running() const;
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

class ProgramRig {
public:
    static constexpr const char* kBridgeId = "a1b2c3fffe123456";
    static constexpr quint16 kControlPort = 24851;

    struct Options {
        // Applied to the default configuration after the rig's own settings (simulator mode, terms
        // accepted, Video mode, no sync at start-up, logging and the remote control on).
        std::function<void(rapidjson::Document&)> configure;
        // Extra environment of the program, set for the life of the rig.
        std::vector<std::pair<std::string, std::string>> environment;
        XvfbDisplay::Options display;
        // The display's monitors (empty: the server's one screen).
        std::vector<XvfbDisplay::Monitor> monitors;
        // The program to run; empty runs build/bin/Corvane.
        std::string binary;
    };

    ProgramRig() = default;
    ~ProgramRig();
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    // Sets everything up and starts the program; on failure `error` says what did not come up.
    bool Start(const Options& options, std::string& error);
    // Ends the program; its exit code.
    int Stop() { return program.Stop(); }

    // What the program printed and logged, and the frames of a crash when it left one.
    std::string Output() const;
    // The configuration file as the program last saved it (empty when unreadable).
    rapidjson::Document SavedConfiguration() const;
    // Connects the client once the program listens (it starts at the end of its main initialisation).
    bool Connect(ControlClient& client);
    // Waits for a status received after message `from` that satisfies `wanted`; the status found.
    std::optional<ProgramStatus> WaitForStatus(ControlClient& client, size_t& from,
                                               const std::function<bool(const ProgramStatus&)>& wanted,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Whether the simulator has received entertainment frames since its frame log was last cleared.
    bool SimulatorReceivesFrames() const;
    void ClearSimulatorFrames() const;

    ScratchFolder scratch;
    NetworkNamespace networkNamespace;
    XvfbDisplay display;
    PulseServer pulse;
    std::unique_ptr<BridgeSimProcess> simulator;
    ProgramProcess program;

private:
    void SetEnv(const std::string& name, const std::string& value);
    bool WriteConfiguration(const Options& options, std::string& error);

    std::unique_ptr<NetworkNamespace::Entered> entered;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

}  // namespace corvane::test

#pragma once

// The running program for tests that drive build/bin/Corvane from outside: Corvane in simulator
// mode (as scripts/run.sh --demo starts it) under Xvfb with a private PulseAudio, a private
// session bus and a stand-in login manager on a private system bus, all inside a network namespace
// of the test's own, so the simulator's fixed ports and the remote-control port cannot meet another
// test's. The remote control (a WebSocket on 127.0.0.1) starts and stops sessions.

#include "common/display/XvfbDisplay.h"
#include "common/dbus/PrivateSessionBus.h"
#include "common/files/ScratchFolder.h"
#include "common/logind/FakeLogind.h"
#include "common/netns/NetworkNamespace.h"
#include "common/pulse/PulseServer.h"
#include "common/sim/BridgeSimProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <QWebSocket>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::peer {
class OnlinePeer;
}

namespace corvane::test {

constexpr quint16 kProgramControlPort = 24851;

// One app_state_update message of the remote control, read back from its text.
struct ProgramStatus {
    std::string state;
    std::string mode;
    std::string intensity;
    int bri = -1;
};
std::optional<ProgramStatus> ParseProgramStatus(const std::string& text);

// Every event of the type that the analytics peer accepted, oldest first, each a copy of the whole
// event object ("event_type", "event_properties", "user_properties", ...).
std::vector<rapidjson::Document> AnalyticsEventsOfType(const corvane::peer::OnlinePeer& peer, const std::string& type);

// Where a window is on the screen and how large it is, in pixels.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A WebSocket client of the remote control that keeps every text message.
class RemoteClient {
public:
    explicit RemoteClient(const QString& origin = QString());
    void Open();
    void Send(const std::string& text) { socket.sendTextMessage(QString::fromStdString(text)); }
    bool Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QWebSocket socket;
    std::vector<std::string> messages;
    bool everConnected = false;
    bool disconnected = false;
};

// Corvane (or any program) as a child process with its output in a file.
class ProgramProcess {
public:
    ~ProgramProcess() { Stop(); }
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile);
    // SIGTERM is an ordinary quit; returns the exit code (128 + signal when killed).
    int Stop();
    // SIGKILL: the program has no chance to clean up.
    void Kill();
    // The exit code once the program has ended on its own within the time; nothing otherwise.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running() const;
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

class ProgramRigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Whether the suite runs in the thread-sanitizer build. Not by default: the desktop events reach
    // the GUI thread through Qt's queued calls, which the sanitizer cannot see into, and the audio
    // pass-through does not keep its pace at the sanitizer's speed.
    virtual bool RunsUnderThreadSanitizer() const { return false; }

    // The configuration the program starts with: the defaults in simulator mode with the terms
    // accepted, Video mode, no sync at start-up, logging and the remote control on. Tests change
    // it here before StartProgram.
    virtual void EditConfiguration(rapidjson::Document& /*config*/) {}

    // Starts the program (the build's, or `binary`) with the arguments after the program path.
    bool StartProgram(const std::vector<std::string>& arguments = {}, const std::string& binary = ProgramBinary());
    static std::string ProgramBinary();
    void SetEnv(const std::string& name, const std::string& value);

    // What the program printed and logged, and the frames of a crash when it left one.
    std::string ProgramOutput() const;
    // The application log alone.
    std::string ProgramLog() const;
    // Waits until the log holds the text (at least `count` times).
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout, size_t count = 1) const;

    // Waits until the program's main initialisation is over: its windows are loaded then (the
    // crash-dump upload runs a second after it).
    bool WaitForMainInitialisation() const { return WaitForLog("Crash dump uploaded: ", std::chrono::seconds(60)); }
    // Connects once the program listens (it starts listening during its initialisation).
    bool Connect(RemoteClient& client);
    // Waits for a status (received after message `from`) that satisfies `wanted`; the status found.
    std::optional<ProgramStatus> WaitForStatus(RemoteClient& client, size_t& from,
                                               const std::function<bool(const ProgramStatus&)>& wanted,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Connects, waits for the bridge, starts a Video session and waits until frames reach the
    // simulator; `next` is then past the "syncing" status.
    bool StartVideoSession(RemoteClient& client, size_t& next);
    // Whether the simulator received a frame within the time.
    bool FramesArrive(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // An analytics peer on loopback in the test's network namespace, with the program pointed at
    // it (call before StartProgram).
    std::unique_ptr<corvane::peer::OnlinePeer> StartAnalyticsPeer();

    // The program's widest visible window (its main window) as xdotool names it; empty while it
    // shows none.
    std::string MainWindow() const;
    WindowGeometry GeometryOf(const std::string& window) const;

    // The sound server's sinks and extra start-up lines; tests set them before the rig's SetUp.
    PulseServerOptions pulseOptions;
    // Appended to the simulator's command line; tests set them before the rig's SetUp.
    std::vector<std::string> simulatorArguments;
    ScratchFolder scratch;
    NetworkNamespace networkNamespace;
    std::unique_ptr<NetworkNamespace::Entered> entered;
    XvfbDisplay display;
    PulseServer pulse;
    std::unique_ptr<PrivateSessionBus> sessionBus;
    std::unique_ptr<FakeLogind> logind;
    std::unique_ptr<BridgeSimProcess> simulator;
    ProgramProcess program;

private:
    void WriteConfiguration(const std::string& path);

    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

}  // namespace corvane::test

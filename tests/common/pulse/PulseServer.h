#pragma once

#include "../sim/ChildProcess.h"

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvane::test {

// What a private sound server starts with.
struct PulseServerOptions {
    // PulseAudio itself, or PipeWire with its session manager and its PulseAudio server.
    enum class Server { PulseAudio, PipeWire };
    Server server = Server::PulseAudio;
    // Null sinks loaded at start; the first becomes the default sink.
    std::vector<std::string> sinks = {"speakers"};
    // PulseAudio's null sinks are made with norewinds=1 (they render 50 ms ahead at most and never
    // rewind); true makes them as PulseAudio does by default, rendering up to 2 s ahead and rewinding
    // when a stream needs it, as its hardware outputs do. PipeWire has no rewinds either way.
    bool rewindingSinks = false;
    // A null source "microphone" as the default input; without it the default source is a monitor.
    bool withInput = true;
    // Further script lines, for example the "Corvane Audio" null sink with its properties (with
    // PipeWire: commands of `pactl`, words separated by spaces).
    std::vector<std::string> extraLines;
    // The daemon's sample rate (its default and alternate rate); 0 keeps the daemon's own default.
    unsigned sampleRate = 0;
    // PulseAudio's threads at real-time priority, as a desktop's sound server runs them (as root;
    // PipeWire takes it wherever the system allows).
    bool realtime = false;
};

// A private PulseAudio daemon (`pulseaudio -n --daemonize=no --exit-idle-time=-1`) with its own runtime
// folder and socket, loaded with the native protocol and null sinks. It can be killed and started
// again on the same socket to test a lost server. With PipeWire: `pipewire`, `wireplumber` and
// `pipewire-pulse` on a session bus of their own, in the same folder, with the same null sinks.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the daemon and waits until it answers (at most 5 s).
    bool Start(const PulseServerOptions& options = {});
    // Kills the daemon at once, as a crash would.
    void Kill();
    // Starts it again with the same options and socket.
    bool Restart();
    bool Running() const { return pid > 0; }

    // "unix:<folder>/native", for PULSE_SERVER.
    std::string Address() const;
    // Points this process's clients (libpulse reads PULSE_SERVER) at the daemon.
    void UseForThisProcess() const;
    const std::string& Folder() const { return folder; }

    // Runs pactl against the daemon.
    CommandResult Pactl(const std::vector<std::string>& arguments) const;

    // Writes a mono float32 signal file of `seconds` at 48 kHz and returns its path.
    enum class Signal { Sine, Clicks, Noise };
    std::string WriteSignal(Signal signal, double seconds, float amplitude, float frequency = 440.0f,
                            double clickPeriodSeconds = 0.5) const;
    // Writes mono float32 samples (48 kHz, as PulsePlayer plays them) and returns the file's path.
    std::string WriteSamples(const std::vector<float>& samples) const;

private:
    bool WaitUntilAnswering(std::chrono::milliseconds timeout) const;
    bool StartPulseAudio();
    bool StartPipeWire();
    pid_t SpawnPart(const std::vector<std::string>& command, const std::string& logName) const;

    std::string folder;
    PulseServerOptions options;
    pid_t pid = -1;
    // PipeWire's session bus, daemon and session manager, stopped after `pid` (its pulse server).
    std::vector<pid_t> helpers;
    mutable int files = 0;
};

// A client that plays a signal file into a sink with application properties, as an application would.
class PulsePlayer {
public:
    struct Identity {
        std::string name;     // application.name
        std::string binary;   // application.process.binary
        std::string id;       // application.id, empty to leave it out
    };

    PulsePlayer() = default;
    ~PulsePlayer();
    PulsePlayer(const PulsePlayer&) = delete;
    PulsePlayer& operator=(const PulsePlayer&) = delete;

    bool Start(const PulseServer& server, const Identity& identity, const std::string& signalFile,
               const std::string& sink = {});
    void Stop();
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

}  // namespace corvane::test

#pragma once

#include "Source/Audio/PulseConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AudioCapture {

// The watchdog's hold on the sound server's default output. While played audio is passed through, the
// loopback device is the default output and the streams that played on the user's output play into
// it. The user's output is kept in memory and also written to a file of the private runtime folder, so
// that a watchdog started again (after a crash) can still give it back; when the file cannot be
// written, the output is still given back from memory.
class DefaultOutputKeeper {
public:
    // Who asked for the loopback device: its bus name and process (with the process's start time,
    // which tells it from a later process with the same id).
    struct Program {
        std::string busName;
        int pid = -1;
        unsigned long long startTime = 0;
    };
    struct State {
        std::string remembered;  // the user's output sink
        std::string loopback;    // the loopback sink
        std::vector<Program> programs;
    };

    explicit DefaultOutputKeeper(std::string stateFile);

    // Makes the sink `loopback` the default, moving the streams that play on the output sink `output`
    // into it (but those of the programs that hold it), and adds `program` to those that hold it. The output is
    // remembered when `rememberOutput` (no other program holds the loopback device). False when a sink is
    // unknown or the output is the loopback device.
    bool Force(std::uint32_t output, std::uint32_t loopback, const Program& program, bool rememberOutput);
    // The program no longer holds the loopback device (others still do).
    void Release(const std::string& busName);
    // Gives the output back: the user's current default stays when it is a real output; otherwise the
    // remembered sink becomes the default again (the first other one when it is gone or is the loopback
    // device), and the streams in the loopback device move to it. Works from memory, else from the file;
    // a file that cannot be read still gives the loopback device's streams back. Forgets the state.
    void Restore();
    // Takes up a state read from the file after a restart.
    void Adopt(const State& state);
    // What the file holds; nothing when it is missing or unusable.
    std::optional<State> Load() const;
    // Whether a state file was left, readable or not.
    bool StateFileLeft() const;

    // The start time of a process (clock ticks after boot), 0 when it does not exist.
    static unsigned long long ProcessStartTime(int pid);

private:
    bool Connected();
    void Save();
    void Forget();
    std::optional<State> StateToGiveBack() const;
    std::string OutputToGiveBack(const State& state, const Audio::PulseServerInfo& server,
                                 const std::vector<Audio::PulseSinkInfo>& sinks) const;

    std::string mStateFile;
    std::optional<State> mState;
    std::unique_ptr<Audio::PulseConnection> mConnection;
};

}  // namespace AudioCapture

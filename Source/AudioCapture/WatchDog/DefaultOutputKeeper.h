#pragma once

#include "Source/Audio/PulseConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace AudioCapture {

// The watchdog's hold on the sound server's default output. While played audio is passed through, the
// loopback device is the default output and the streams that played on the user's output play into
// it; the user's output is remembered in a file of the private runtime folder, so that a watchdog
// started again (after a crash) can still give it back.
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
        Program program;
    };

    explicit DefaultOutputKeeper(std::string stateFile);

    // Remembers the output sink `output` and makes the sink `loopback` the default, moving the streams
    // that play on the output into it (but those of the program itself). False when a sink is unknown.
    bool Force(std::uint32_t output, std::uint32_t loopback, const Program& program);
    // Gives the output back: the remembered sink becomes the default again (unless the user chose
    // another one meanwhile) and the streams in the loopback device move to it. Forgets the state.
    void Restore();
    // What the file holds; nothing when no output is remembered.
    std::optional<State> Load() const;

    // The start time of a process (clock ticks after boot), 0 when it does not exist.
    static unsigned long long ProcessStartTime(int pid);

private:
    bool Connected();
    bool Save(const State& state) const;
    void Forget() const;

    std::string mStateFile;
    std::unique_ptr<Audio::PulseConnection> mConnection;
};

}  // namespace AudioCapture

#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Audio {

// The inbox of a sound-server worker thread: the server loop's thread and the callers raise signals
// (bits of the owner's choosing), the worker takes every raised one at once and sleeps in between.
class WorkerSignals {
public:
    using Bits = unsigned;

    void Raise(Bits raise);
    // Waits until a signal is raised, `timeout` has passed or Stop was called. Returns the raised
    // signals (0 after a timeout) and clears them, or nothing once stopping.
    std::optional<Bits> Take(std::chrono::milliseconds timeout);
    // Ends every present and future wait; the worker returns from its loop.
    void Stop();

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    Bits mRaised = 0;
    bool mStopping = false;
};

}  // namespace Audio

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace bridgesim {

// Lets waits inside request handlers end early: on shutdown, and (for hung requests) on reset.
class StopSignal {
public:
    // Waits up to `duration`; true when the simulator stops or a reset happened meanwhile.
    bool waitFor(std::chrono::milliseconds duration);
    bool stopping() const;
    void stop();
    void resetHappened();

private:
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    uint64_t resets_ = 0;
};

}  // namespace bridgesim

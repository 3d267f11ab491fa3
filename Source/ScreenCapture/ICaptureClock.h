#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace ScreenCapture {

// The time the capturers pace themselves by. The program uses the steady clock; a test passes a
// clock it moves itself, so that paced loops and retries run without real waiting.
class ICaptureClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ICaptureClock() = default;

    virtual TimePoint Now() = 0;
    // Waits on `signal`, whose mutex `lock` holds, until `done()` holds or the clock reaches
    // `deadline`; answers done(). Whoever makes `done()` true notifies `signal`.
    virtual bool WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                           const std::function<bool()>& done) = 0;
};

}  // namespace ScreenCapture

#include "Source/ScreenCapture/SteadyCaptureClock.h"

namespace ScreenCapture {

std::shared_ptr<ICaptureClock> SteadyCaptureClock::Shared() {
    static const std::shared_ptr<ICaptureClock> clock = std::make_shared<SteadyCaptureClock>();
    return clock;
}

ICaptureClock::TimePoint SteadyCaptureClock::Now() {
    return std::chrono::steady_clock::now();
}

bool SteadyCaptureClock::WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                                   TimePoint deadline, const std::function<bool()>& done) {
    if (deadline == TimePoint::max()) {
        signal.wait(lock, done);
        return true;
    }
    return signal.wait_until(lock, deadline, done);
}

}  // namespace ScreenCapture

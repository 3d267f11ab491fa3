#pragma once

#include "Source/ScreenCapture/ICaptureClock.h"

#include <memory>

namespace ScreenCapture {

// The steady clock of the machine.
class SteadyCaptureClock : public ICaptureClock {
public:
    // One shared instance: the clock has no state.
    static std::shared_ptr<ICaptureClock> Shared();

    TimePoint Now() override;
    bool WaitUntil(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                   const std::function<bool()>& done) override;
};

}  // namespace ScreenCapture

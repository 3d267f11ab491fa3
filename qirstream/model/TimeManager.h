#pragma once

#include "qirstream/model/ITimeManager.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace qirstream {

// A frame clock in whole milliseconds since construction that advances only
// when UpdateTime is called, so that everything rendered in one frame reads
// the same time.
class TimeManager : public ITimeManager {
public:
    TimeManager();
    ~TimeManager() override = default;

    int64_t Now() override;
    void Sleep(int64_t milliseconds) override;
    void UpdateTime() override;

private:
    std::atomic<int64_t> currentTime_{0};
    const std::chrono::steady_clock::time_point startTime_;
};

} // namespace qirstream

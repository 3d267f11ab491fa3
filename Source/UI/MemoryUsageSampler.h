#pragma once

#include <cstdint>
#include <optional>

namespace Corvane {

// Decides which samples of the process's memory use are worth reporting: the first one, then
// each that differs from the last reported one by at least half of it.
class MemoryUsageSampler {
public:
    // The value to report for this sample, or nothing.
    std::optional<uint64_t> Sample(uint64_t usage);

private:
    uint64_t mLastReported = 0;
};

}  // namespace Corvane

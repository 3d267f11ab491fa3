#include "Source/UI/MemoryUsageSampler.h"

namespace Corvane {

std::optional<uint64_t> MemoryUsageSampler::Sample(uint64_t usage) {
    if (mLastReported != 0) {
        const auto last = static_cast<int64_t>(mLastReported);
        const int64_t tenths = (static_cast<int64_t>(usage) - last) * 10 / last;
        if (tenths > -5 && tenths < 5) {
            return std::nullopt;
        }
    }
    mLastReported = usage;
    return usage;
}

}  // namespace Corvane

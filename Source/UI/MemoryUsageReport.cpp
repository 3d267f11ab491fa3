#include "Source/UI/MemoryUsageReport.h"

namespace Corvane {

bool MemoryUsageReport::IsWorthReporting(uint64_t lastReported, uint64_t usage) {
    if (lastReported == 0) {
        return true;
    }
    const auto last = static_cast<int64_t>(lastReported);
    // Tenths of the last report, truncated toward zero.
    const int64_t tenths = (static_cast<int64_t>(usage) - last) * 10 / last;
    return tenths <= -5 || tenths >= 5;
}

}  // namespace Corvane

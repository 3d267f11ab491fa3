#pragma once

#include <cstdint>

namespace Corvane {

// Which samples of the process's memory use are worth reporting: the first one, then each that
// differs from the last reported one by at least half of it.
class MemoryUsageReport {
public:
    // lastReported is 0 before the first report.
    static bool IsWorthReporting(uint64_t lastReported, uint64_t usage);
};

}  // namespace Corvane

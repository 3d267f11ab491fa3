// The host clock: a monotonic tick count and the ratio that turns ticks into nanoseconds.
#pragma once

#include <cstdint>

namespace Sonvale {

struct HostTimebase {
    uint32_t numerator;
    uint32_t denominator;
};

uint64_t HostTimeNow();
HostTimebase HostClockTimebase();
// Host ticks per sample frame at a sample rate: denominator / numerator * 1e9 / rate.
double HostTicksPerFrame(double sampleRate);

} // namespace Sonvale

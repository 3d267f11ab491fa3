#include "Sonvale/HostClock.h"

#include <time.h>

namespace Sonvale {

uint64_t HostTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

HostTimebase HostClockTimebase() {
    // Ticks are nanoseconds.
    return HostTimebase{1, 1};
}

double HostTicksPerFrame(double sampleRate) {
    const HostTimebase timebase = HostClockTimebase();
    return double(timebase.denominator) / double(timebase.numerator) * 1000000000.0 / sampleRate;
}

} // namespace Sonvale

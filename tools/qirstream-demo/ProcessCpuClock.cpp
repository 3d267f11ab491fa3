#include "ProcessCpuClock.h"

#include <sys/resource.h>

namespace qirstream_demo {

namespace {

double ToMs(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

}  // namespace

double ProcessCpuClock::NowMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return ToMs(usage.ru_utime) + ToMs(usage.ru_stime);
}

}  // namespace qirstream_demo

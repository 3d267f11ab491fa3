#include "ReferenceLoop.h"

#include <time.h>

namespace corvane::test {

namespace {

// Enough for an hour at 60 Hz, so that the loop does not allocate while it measures.
constexpr std::size_t kReservedWakes = 60 * 60 * 60;

std::int64_t Nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

timespec FromNanoseconds(std::int64_t ns) {
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

ReferenceLoop::ReferenceLoop(double hertz) : periodNs_(static_cast<std::int64_t>(1e9 / hertz)) {
    wakes_.reserve(kReservedWakes);
    mThread = std::thread([this] { Run(); });
}

ReferenceLoop::~ReferenceLoop() {
    Stop();
}

void ReferenceLoop::Stop() {
    stop_ = true;
    if (mThread.joinable()) {
        mThread.join();
    }
}

void ReferenceLoop::Run() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t deadline = Nanoseconds(now);
    while (!stop_ && wakes_.size() < kReservedWakes) {
        deadline += periodNs_;
        const timespec wake = FromNanoseconds(deadline);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0) {
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        wakes_.push_back(Nanoseconds(now) / 1000);
        // Like the program's loops: a late wake-up restarts the schedule instead of catching up.
        if (Nanoseconds(now) > deadline + periodNs_) {
            deadline = Nanoseconds(now);
        }
    }
}

}  // namespace corvane::test

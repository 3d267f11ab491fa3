#pragma once

namespace corvane::test {

// How many times longer a wait for work that the code under test does by itself may take in the
// address- or thread-sanitizer build, which runs that work several times slower. Only for waits
// that end as soon as the awaited thing happens, or for the slack above a deadline the code keeps:
// a check that something does not happen, or does not happen early, keeps its own time.
inline constexpr int kSanitizerWaitFactor =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    4;
#else
    1;
#endif

}  // namespace corvane::test

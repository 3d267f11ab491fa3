#pragma once

namespace corvane::test {

// How many times longer a wait for work that the code under test does by itself may take in the
// address-sanitizer build, which runs that work several times slower. Only for waits that end as
// soon as the awaited thing happens: a check that something does not happen keeps its own time.
inline constexpr int kSanitizerWaitFactor =
#if defined(__SANITIZE_ADDRESS__)
    4;
#else
    1;
#endif

}  // namespace corvane::test

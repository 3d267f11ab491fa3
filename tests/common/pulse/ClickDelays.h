#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

// Click times for a delay measurement: no two gaps alike and each longer than the largest delay
// to be measured, so that no wrong pairing of a played and a heard click can repeat.
struct ClickSchedule {
    double minimumGapSeconds = 1.6;
    // Each gap is the minimum plus a distinct multiple of this step, in shuffled order.
    double gapStepSeconds = 0.0073;
    std::uint32_t seed = 20261217;
};

// The start times, in seconds from 0, of the clicks that fit in `seconds` (the first at 0.5 s).
std::vector<double> IrregularClickTimes(double seconds, const ClickSchedule& schedule = {});

// A mono float32 signal at `rate` with a 5 ms burst of a 1 kHz tone at each of `times`.
std::vector<float> ClickSignal(const std::vector<double>& times, double seconds, std::uint32_t rate,
                               float amplitude = 0.8f);

// How the clicks heard at one place line up with the clicks played.
struct ClickDelays {
    // The delay that most pairs of (played, heard) agree on: the mode of all differences.
    double modeMs = -1.0;
    // Per played click, the delay of its heard click (negative when it was not heard).
    std::vector<double> perClickMs;
    std::size_t played = 0;
    std::size_t heard = 0;
    std::size_t matched = 0;

    // Median, lowest and highest of the matched delays of the clicks played at or after `fromIndex`.
    double MedianMs(std::size_t fromIndex = 0) const;
    double MinimumMs(std::size_t fromIndex = 0) const;
    double MaximumMs(std::size_t fromIndex = 0) const;
    std::string Describe() const;
};

// Matches heard click onsets to played ones. Every difference heard − played between 0 and
// `maximumDelaySeconds` votes for its 1 ms bin (and, less, for the bins a few ms around); the bin with most
// votes is the mode. Each played click then takes the heard onset closest to played + mode within
// `toleranceSeconds`, each heard onset at most once. Pairing by proximity alone would read a delay of
// d + one click gap as d; the mode cannot, because the gaps all differ.
ClickDelays MatchClicks(const std::vector<double>& playedSeconds, const std::vector<double>& heardSeconds,
                        double maximumDelaySeconds, double toleranceSeconds = 0.05);

}  // namespace corvane::test

#pragma once

// The figures of the video road, read from what the benchmark recorded: the simulator's stream
// trace, the test picture's flips and the reference loop's wake-ups. All times are
// CLOCK_MONOTONIC microseconds, so the three processes' records line up.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

struct StreamMessage {
    std::int64_t us = 0;
    // r, g, b of every channel in the order of the message.
    std::vector<std::uint16_t> values;
};

struct PictureFlip {
    std::int64_t us = 0;
    std::uint32_t colour = 0;
};

struct Gap {
    std::int64_t startUs = 0;
    double ms = 0.0;
};

struct Summary {
    std::size_t count = 0;
    double p50 = 0.0;
    double p95 = 0.0;
    double p99 = 0.0;
    double max = 0.0;
};

// The accepted messages of a trace written by qir-bridge-sim --frame-trace.
std::vector<StreamMessage> ReadStreamTrace(const std::string& path);
// The "flip <us> #rrggbb" lines of the picture's output.
std::vector<PictureFlip> ReadFlips(const std::string& path);

// Per flip inside [fromUs, toUs): the time from the flip to the first message whose colour moves
// towards the new picture. A value that moved towards the old picture before the flip (smoothing
// still settling) and turns round counts too: the change of direction is the flip's doing. Flips
// whose next flip comes too soon to see a change, or that no message answers, count in `missed`.
std::vector<double> ScreenChangeLatenciesMs(const std::vector<PictureFlip>& flips,
                                            const std::vector<StreamMessage>& messages, std::int64_t fromUs,
                                            std::int64_t toUs, std::size_t& missed);

// Intervals between successive times inside [fromUs, toUs).
std::vector<Gap> Gaps(const std::vector<std::int64_t>& times, std::int64_t fromUs, std::int64_t toUs);
std::vector<std::int64_t> TimesOf(const std::vector<StreamMessage>& messages);

Summary Summarise(const std::vector<double>& values);
Summary Summarise(const std::vector<Gap>& gaps);

// The quantile of the wait through two free-running loops of periods a and b: a change waits for the
// next pass of each, so the wait is the sum of two uniform waits (the processing not counted).
double TwoLoopFloorMs(double aMs, double bMs, double quantile);

// Whether a gap of the reference loop overlaps the stream gap and is at least as long as it less
// one loop period: the machine, not the program, held the stream back then.
bool MatchedByReference(const Gap& streamGap, const std::vector<Gap>& referenceGaps, double referencePeriodMs);

}  // namespace corvane::test

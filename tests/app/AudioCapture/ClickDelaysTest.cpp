// The analysis behind the pass-through delay benchmarks: clicks heard are matched to clicks played by
// the mode of all differences, so a delay longer than a click gap is read as it is.

#include "common/pulse/ClickDelays.h"
#include "common/pulse/OnsetDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using corvane::test::ClickDelays;
using corvane::test::ClickSignal;
using corvane::test::IrregularClickTimes;
using corvane::test::MatchClicks;
using corvane::test::OnsetDetector;

constexpr double kMaximumDelay = 1.5;

// What a listener hears: each click `delayMs` later, with a few milliseconds of scheduling jitter.
std::vector<double> Heard(const std::vector<double>& played, double delayMs)
{
    std::vector<double> heard;
    for (std::size_t i = 0; i < played.size(); ++i) {
        const double jitterMs = static_cast<double>((i * 7) % 9) - 4.0;
        heard.push_back(played[i] + (delayMs + jitterMs) / 1000.0);
    }
    return heard;
}

TEST(ClickDelays, GapsAllDifferAndAreLongerThanTheLargestDelay)
{
    const auto times = IrregularClickTimes(300.0);
    ASSERT_GT(times.size(), 100u);
    std::set<long> gapsUs;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        EXPECT_GT(gap, kMaximumDelay);
        gapsUs.insert(std::lround(gap * 1e6));
    }
    EXPECT_EQ(gapsUs.size(), times.size() - 1);
}

TEST(ClickDelays, AddedHalfSecondReadsAsHalfASecondMore)
{
    const auto played = IrregularClickTimes(120.0);
    for (const double delayMs : {17.0, 120.0, 470.0, 900.0}) {
        SCOPED_TRACE(delayMs);
        const ClickDelays base = MatchClicks(played, Heard(played, delayMs), kMaximumDelay);
        const ClickDelays later = MatchClicks(played, Heard(played, delayMs + 500.0), kMaximumDelay);
        EXPECT_NEAR(base.modeMs, delayMs, 4.0);
        EXPECT_NEAR(later.MedianMs() - base.MedianMs(), 500.0, 1.0);
        EXPECT_NEAR(later.modeMs - base.modeMs, 500.0, 1.0);
        EXPECT_EQ(base.matched, played.size());
        EXPECT_EQ(later.matched, played.size());
        EXPECT_LE(later.MaximumMs() - later.MinimumMs(), 9.0);
    }
}

TEST(ClickDelays, LostClicksStayUnmatchedAndStrayOnsetsDoNotMoveTheDelay)
{
    const auto played = IrregularClickTimes(120.0);
    auto heard = Heard(played, 140.0);
    heard.erase(heard.begin() + 10);
    // Stray onsets between the clicks, at no fixed distance from them, as noise would make.
    for (std::size_t i = 0; i + 1 < played.size(); i += 3) {
        heard.push_back(played[i] + 0.3 + 0.029 * static_cast<double>(i % 31));
    }
    std::sort(heard.begin(), heard.end());
    const ClickDelays delays = MatchClicks(played, heard, kMaximumDelay);
    EXPECT_NEAR(delays.modeMs, 140.0, 4.0);
    EXPECT_EQ(delays.matched, played.size() - 1);
    EXPECT_LT(delays.perClickMs[10], 0.0);
    EXPECT_NEAR(delays.MedianMs(), 140.0, 4.0);
}

TEST(ClickDelays, OnsetsOfTheClickSignalAreFoundWhereTheClicksStart)
{
    constexpr std::uint32_t rate = 44100;
    const auto times = IrregularClickTimes(20.0);
    const auto signal = ClickSignal(times, 20.0, rate);
    OnsetDetector detector(rate);
    // Fed in 5 ms pieces, each stamped with the time of its end.
    constexpr std::size_t piece = rate / 200;
    for (std::size_t first = 0; first < signal.size(); first += piece) {
        const std::size_t frames = std::min(piece, signal.size() - first);
        detector.Feed(signal.data() + first, frames, static_cast<double>(first + frames) / rate);
    }
    ASSERT_EQ(detector.Onsets().size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The burst's first sample is zero (the sine starts there): its onset is a few samples on.
        EXPECT_NEAR(detector.Onsets()[i], times[i], 0.0005);
    }
}

}  // namespace

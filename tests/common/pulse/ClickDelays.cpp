#include "ClickDelays.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <sstream>

namespace corvane::test {

std::vector<double> IrregularClickTimes(double seconds, const ClickSchedule& schedule)
{
    const auto most = static_cast<std::size_t>(seconds / schedule.minimumGapSeconds) + 1;
    std::vector<std::size_t> steps(most);
    std::iota(steps.begin(), steps.end(), 0);
    std::mt19937 random(schedule.seed);
    std::shuffle(steps.begin(), steps.end(), random);
    std::vector<double> times;
    double at = 0.5;
    for (std::size_t i = 0; at < seconds; ++i) {
        times.push_back(at);
        at += schedule.minimumGapSeconds + schedule.gapStepSeconds * static_cast<double>(steps[i % most]);
    }
    return times;
}

std::vector<float> ClickSignal(const std::vector<double>& times, double seconds, std::uint32_t rate, float amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate), 0.0f);
    const std::size_t burst = rate / 200;
    for (const double time : times) {
        const auto first = static_cast<std::size_t>(time * rate);
        for (std::size_t i = 0; i < burst && first + i < samples.size(); ++i) {
            const double phase = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate;
            samples[first + i] = amplitude * static_cast<float>(std::sin(phase));
        }
    }
    return samples;
}

namespace {

std::vector<double> MatchedFrom(const std::vector<double>& perClick, std::size_t fromIndex)
{
    std::vector<double> matched;
    for (std::size_t i = fromIndex; i < perClick.size(); ++i) {
        if (perClick[i] >= 0.0) {
            matched.push_back(perClick[i]);
        }
    }
    std::sort(matched.begin(), matched.end());
    return matched;
}

}  // namespace

double ClickDelays::MedianMs(std::size_t fromIndex) const
{
    const auto matched = MatchedFrom(perClickMs, fromIndex);
    return matched.empty() ? -1.0 : matched[matched.size() / 2];
}

double ClickDelays::MinimumMs(std::size_t fromIndex) const
{
    const auto matched = MatchedFrom(perClickMs, fromIndex);
    return matched.empty() ? -1.0 : matched.front();
}

double ClickDelays::MaximumMs(std::size_t fromIndex) const
{
    const auto matched = MatchedFrom(perClickMs, fromIndex);
    return matched.empty() ? -1.0 : matched.back();
}

std::string ClickDelays::Describe() const
{
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << "mode " << modeMs << " ms, median " << MedianMs() << " ms, range " << MinimumMs() << "-" << MaximumMs()
         << " ms, " << matched << " of " << played << " played clicks heard (" << heard << " onsets)";
    return text.str();
}

ClickDelays MatchClicks(const std::vector<double>& playedSeconds, const std::vector<double>& heardSeconds,
                        double maximumDelaySeconds, double toleranceSeconds)
{
    ClickDelays result;
    result.played = playedSeconds.size();
    result.heard = heardSeconds.size();
    result.perClickMs.assign(playedSeconds.size(), -1.0);
    // A difference votes for its own 1 ms bin and, less, for the bins up to kSpread ms either side, so
    // that a few milliseconds of jitter do not split the votes of the true delay.
    constexpr int kSpread = 4;
    const auto bins = static_cast<std::size_t>(maximumDelaySeconds * 1000.0) + 1;
    std::vector<int> votes(bins + 2 * kSpread, 0);
    for (const double heard : heardSeconds) {
        for (const double played : playedSeconds) {
            const double difference = heard - played;
            if (difference < 0.0 || difference > maximumDelaySeconds) {
                continue;
            }
            const auto bin = static_cast<std::size_t>(std::lround(difference * 1000.0)) + kSpread;
            for (int offset = -kSpread; offset <= kSpread; ++offset) {
                votes[bin + offset] += kSpread + 1 - std::abs(offset);
            }
        }
    }
    const auto best = std::max_element(votes.begin() + kSpread, votes.end() - kSpread);
    if (*best == 0) {
        return result;
    }
    result.modeMs = static_cast<double>(best - votes.begin() - kSpread);
    std::vector<bool> taken(heardSeconds.size(), false);
    for (std::size_t i = 0; i < playedSeconds.size(); ++i) {
        const double expected = playedSeconds[i] + result.modeMs / 1000.0;
        std::size_t closest = heardSeconds.size();
        for (std::size_t j = 0; j < heardSeconds.size(); ++j) {
            const double off = std::fabs(heardSeconds[j] - expected);
            if (!taken[j] && off <= toleranceSeconds &&
                (closest == heardSeconds.size() || off < std::fabs(heardSeconds[closest] - expected))) {
                closest = j;
            }
        }
        if (closest < heardSeconds.size()) {
            taken[closest] = true;
            result.perClickMs[i] = (heardSeconds[closest] - playedSeconds[i]) * 1000.0;
            ++result.matched;
        }
    }
    return result;
}

}  // namespace corvane::test

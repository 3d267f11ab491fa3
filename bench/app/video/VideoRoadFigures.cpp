#include "VideoRoadFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvane::test {

namespace {

// One step of a channel value that counts as movement (0.5 % of the 16-bit range).
constexpr int kSmallestMove = 328;

double Percentile(std::vector<double> sorted, double fraction) {
    const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size() - 1, index == 0 ? 0 : index - 1)];
}

// The first message at or after `us`.
std::size_t FirstFrom(const std::vector<StreamMessage>& messages, std::int64_t us) {
    return static_cast<std::size_t>(
        std::lower_bound(messages.begin(), messages.end(), us,
                         [](const StreamMessage& message, std::int64_t time) { return message.us < time; }) -
        messages.begin());
}

// The value (index into `values`) that changes most between the two messages, and its signed change.
std::size_t WidestChange(const StreamMessage& before, const StreamMessage& after, int& change) {
    std::size_t widest = 0;
    change = 0;
    for (std::size_t i = 0; i < std::min(before.values.size(), after.values.size()); ++i) {
        const int delta = static_cast<int>(after.values[i]) - static_cast<int>(before.values[i]);
        if (std::abs(delta) > std::abs(change)) {
            change = delta;
            widest = i;
        }
    }
    return widest;
}

}  // namespace

std::vector<StreamMessage> ReadStreamTrace(const std::string& path) {
    std::vector<StreamMessage> messages;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        unsigned long long index = 0;
        StreamMessage message;
        int accepted = 0;
        if (!(fields >> index >> message.us >> accepted) || accepted == 0) {
            continue;
        }
        int id = 0;
        unsigned r = 0, g = 0, b = 0;
        while (fields >> id >> r >> g >> b) {
            message.values.insert(message.values.end(), {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(g),
                                                         static_cast<std::uint16_t>(b)});
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

std::vector<PictureFlip> ReadFlips(const std::string& path) {
    std::vector<PictureFlip> flips;
    std::ifstream file(path);
    std::string word;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        PictureFlip flip;
        std::string colour;
        if (fields >> word >> flip.us >> colour && word == "flip" && colour.size() == 7 && colour[0] == '#') {
            flip.colour = static_cast<std::uint32_t>(std::strtoul(colour.c_str() + 1, nullptr, 16));
            flips.push_back(flip);
        }
    }
    return flips;
}

std::vector<double> ScreenChangeLatenciesMs(const std::vector<PictureFlip>& flips,
                                            const std::vector<StreamMessage>& messages, std::int64_t fromUs,
                                            std::int64_t toUs, std::size_t& missed) {
    std::vector<double> latencies;
    missed = 0;
    for (std::size_t f = 0; f + 1 < flips.size(); ++f) {
        const std::int64_t at = flips[f].us;
        const std::int64_t next = flips[f + 1].us;
        if (at < fromUs || next > toUs) {
            continue;
        }
        const std::size_t first = FirstFrom(messages, at);
        const std::size_t end = FirstFrom(messages, next);
        if (first == 0 || first >= end) {
            ++missed;
            continue;
        }
        // Where the lights went over the whole flip: the direction of the new picture.
        int change = 0;
        const std::size_t value = WidestChange(messages[first - 1], messages[end - 1], change);
        if (std::abs(change) < 8 * kSmallestMove) {
            ++missed;
            continue;
        }
        bool found = false;
        for (std::size_t m = first; m < end && !found; ++m) {
            const int step = static_cast<int>(messages[m].values[value]) - static_cast<int>(messages[m - 1].values[value]);
            if ((change > 0 && step >= kSmallestMove) || (change < 0 && step <= -kSmallestMove)) {
                latencies.push_back(static_cast<double>(messages[m].us - at) / 1000.0);
                found = true;
            }
        }
        missed += found ? 0 : 1;
    }
    return latencies;
}

std::vector<Gap> Gaps(const std::vector<std::int64_t>& times, std::int64_t fromUs, std::int64_t toUs) {
    std::vector<Gap> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i - 1] >= fromUs && times[i] < toUs) {
            gaps.push_back({times[i - 1], static_cast<double>(times[i] - times[i - 1]) / 1000.0});
        }
    }
    return gaps;
}

std::vector<std::int64_t> TimesOf(const std::vector<StreamMessage>& messages) {
    std::vector<std::int64_t> times;
    times.reserve(messages.size());
    for (const auto& message : messages) {
        times.push_back(message.us);
    }
    return times;
}

Summary Summarise(const std::vector<double>& values) {
    Summary summary;
    summary.count = values.size();
    if (values.empty()) {
        return summary;
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    summary.p50 = Percentile(sorted, 0.50);
    summary.p95 = Percentile(sorted, 0.95);
    summary.p99 = Percentile(sorted, 0.99);
    summary.max = sorted.back();
    return summary;
}

Summary Summarise(const std::vector<Gap>& gaps) {
    std::vector<double> values;
    values.reserve(gaps.size());
    for (const auto& gap : gaps) {
        values.push_back(gap.ms);
    }
    return Summarise(values);
}

double TwoLoopFloorMs(double aMs, double bMs, double quantile) {
    const double shorter = std::min(aMs, bMs);
    const double longer = std::max(aMs, bMs);
    // The sum's upper tail is the triangle P(S > s) = (a + b - s)^2 / (2ab) for s above the longer period.
    const double tail = std::sqrt(2.0 * shorter * longer * (1.0 - quantile));
    if (tail <= shorter) {
        return shorter + longer - tail;
    }
    // Between the two triangles the sum's density is flat.
    if (quantile >= shorter / (2.0 * longer)) {
        return shorter / 2.0 + quantile * longer;
    }
    return std::sqrt(2.0 * shorter * longer * quantile);
}

bool MatchedByReference(const Gap& streamGap, const std::vector<Gap>& referenceGaps, double referencePeriodMs) {
    const double streamEnd = static_cast<double>(streamGap.startUs) + streamGap.ms * 1000.0;
    for (const auto& reference : referenceGaps) {
        const double referenceEnd = static_cast<double>(reference.startUs) + reference.ms * 1000.0;
        const bool overlaps = static_cast<double>(reference.startUs) < streamEnd &&
                              referenceEnd > static_cast<double>(streamGap.startUs);
        if (overlaps && reference.ms >= streamGap.ms - referencePeriodMs) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane::test

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::test {

// Finds click onsets in a mono stream: the first sample above the threshold after at least `quiet`
// seconds below it. Fed buffer by buffer, each with the time just after its last sample.
class OnsetDetector {
public:
    explicit OnsetDetector(std::uint32_t rate, float threshold = 0.05f, double quietSeconds = 0.1)
        : mRate(rate), mThreshold(threshold), mQuietFrames(static_cast<std::uint64_t>(quietSeconds * rate)) {}

    // `endSeconds`: the time of the frame after the buffer's last one.
    void Feed(const float* samples, std::size_t frames, double endSeconds);
    const std::vector<double>& Onsets() const { return mOnsets; }

private:
    std::uint32_t mRate;
    float mThreshold;
    std::uint64_t mQuietFrames;
    std::uint64_t mQuietSoFar = ~std::uint64_t{0} / 2;
    std::vector<double> mOnsets;
};

}  // namespace corvane::test

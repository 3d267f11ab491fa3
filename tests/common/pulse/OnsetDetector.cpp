#include "OnsetDetector.h"

#include <cmath>

namespace corvane::test {

void OnsetDetector::Feed(const float* samples, std::size_t frames, double endSeconds)
{
    for (std::size_t i = 0; i < frames; ++i) {
        const bool loud = std::fabs(samples[i]) > mThreshold;
        if (loud && mQuietSoFar >= mQuietFrames) {
            mOnsets.push_back(endSeconds - static_cast<double>(frames - i) / mRate);
        }
        mQuietSoFar = loud ? 0 : mQuietSoFar + 1;
    }
}

}  // namespace corvane::test

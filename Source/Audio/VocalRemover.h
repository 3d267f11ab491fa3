#pragma once

#include "Source/Audio/BiQuadFilter.h"

#include <array>
#include <memory>

namespace Audio {

// Cancels the centre of the stereo image between two corner frequencies: the channel difference plus
// the second channel's content below the low corner and above the high corner (eighth-order Butterworth).
class VocalRemover {
public:
    VocalRemover();

    // blockSize, when given, allocates the working blocks now instead of at the first Process.
    void Setup(unsigned sampleRate, float lowCorner, float highCorner, unsigned blockSize = 0);
    // count must not exceed the count of the first call (the owner always passes its block size).
    void Process(const std::unique_ptr<float[]>& first, const std::unique_ptr<float[]>& second,
                 std::unique_ptr<float[]>& output, unsigned count);

private:
    void Allocate(unsigned count);

    std::array<BiQuadFilter, 4> mLowPass;
    std::array<BiQuadFilter, 4> mHighPass;
    std::unique_ptr<float[]> mLow;
    std::unique_ptr<float[]> mHigh;
    std::unique_ptr<float[]> mDifference;
    unsigned mCapacity = 0;
};

}  // namespace Audio

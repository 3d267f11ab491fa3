#include "Source/Audio/ResonFilter.h"

#include <cmath>
#include <numbers>

namespace Audio {

void ResonFilter::SetParameters(unsigned sampleRate, float newFrequency, float newQ, float newGain) {
    mFrequency = newFrequency;
    mQ = newQ;
    mGain = newGain;
    const float rate = static_cast<float>(sampleRate);
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    mR = std::exp(-twoPi * (mFrequency / mQ) / rate);
    mInputScale = 1.0f - mR;
    mC1 = 2.0f * mR * std::cos(twoPi * mFrequency / rate);
    mC2 = -mR * mR;
}

void ResonFilter::Process(std::unique_ptr<float[]>& block, unsigned count) {
    const float s = mGain * mInputScale;
    float* samples = block.get();
    for (unsigned i = 0; i < count; ++i) {
        const float x = std::isnan(samples[i]) ? 0.0f : samples[i];
        const float y = s * x + mZ1;
        samples[i] = y;
        mZ1 = mC1 * y + mZ2;
        mZ2 = mC2 * y - mR * s * x;
    }
}

}  // namespace Audio

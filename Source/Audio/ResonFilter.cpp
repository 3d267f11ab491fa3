#include "Source/Audio/ResonFilter.h"

#include <cmath>
#include <numbers>

namespace Audio {

void ResonFilter::SetParameters(unsigned sampleRate, float newFrequency, float newQ, float newGain) {
    frequency = newFrequency;
    q = newQ;
    gain = newGain;
    const float rate = static_cast<float>(sampleRate);
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    r = std::exp(-twoPi * (frequency / q) / rate);
    inputScale = 1.0f - r;
    c1 = 2.0f * r * std::cos(twoPi * frequency / rate);
    c2 = -r * r;
}

void ResonFilter::Process(std::unique_ptr<float[]>& block, unsigned count) {
    const float s = gain * inputScale;
    float* samples = block.get();
    for (unsigned i = 0; i < count; ++i) {
        const float x = std::isnan(samples[i]) ? 0.0f : samples[i];
        const float y = s * x + z1;
        samples[i] = y;
        z1 = c1 * y + z2;
        z2 = c2 * y - r * s * x;
    }
}

}  // namespace Audio

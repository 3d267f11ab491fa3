#include "Source/Audio/BiQuadFilter.h"

#include <cmath>
#include <numbers>

namespace Audio {

void BiQuadFilter::SetParameters(unsigned sampleRate, float frequency, float newQ, float gain) {
    normalisedFrequency = frequency / static_cast<float>(sampleRate);
    q = newQ;
    gainDb = gain;
    const float k = std::tan(std::numbers::pi_v<float> * normalisedFrequency);
    const float v = std::pow(10.0f, std::fabs(gain) / 20.0f);
    const float kk = k * k;
    float norm = 1.0f / (1.0f + k / q + kk);
    switch (type) {
    case Type::LowPass:
        b0 = kk * norm;
        b1 = 2.0f * b0;
        b2 = b0;
        a2 = (1.0f - k / q + kk) * norm;
        break;
    case Type::HighPass:
        b0 = norm;
        b1 = -2.0f * norm;
        b2 = b0;
        a2 = (1.0f - k / q + kk) * norm;
        break;
    case Type::BandPass:
        b0 = (k / q) * norm;
        b1 = 0.0f;
        b2 = -b0;
        a2 = (1.0f - k / q + kk) * norm;
        break;
    case Type::Peak:
        if (gain >= 0.0f) {
            b0 = (1.0f + v * k / q + kk) * norm;
            b2 = (1.0f - v * k / q + kk) * norm;
            a2 = (1.0f - k / q + kk) * norm;
        } else {
            norm = 1.0f / (1.0f + v * k / q + kk);
            b0 = (1.0f + k / q + kk) * norm;
            b2 = (1.0f - k / q + kk) * norm;
            a2 = (1.0f - v * k / q + kk) * norm;
        }
        break;
    case Type::Notch:
        b0 = (1.0f + kk) * norm;
        b2 = b0;
        a2 = (1.0f - k / q + kk) * norm;
        break;
    default:
        return;
    }
    a1 = 2.0f * (kk - 1.0f) * norm;
    if (type == Type::Peak || type == Type::Notch) {
        b1 = a1;
    }
}

void BiQuadFilter::Process(std::unique_ptr<float[]>& block, unsigned count) {
    Process(block.get(), count);
}

void BiQuadFilter::Process(float* samples, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        const float x = std::isnan(samples[i]) ? 0.0f : samples[i];
        const float y = b0 * x + z1;
        samples[i] = y;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
    }
}

}  // namespace Audio

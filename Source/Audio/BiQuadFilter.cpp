#include "Source/Audio/BiQuadFilter.h"

#include <cmath>
#include <numbers>

namespace Audio {

void BiQuadFilter::SetParameters(unsigned sampleRate, float frequency, float newQ, float gain) {
    mNormalisedFrequency = frequency / static_cast<float>(sampleRate);
    mQ = newQ;
    mGainDb = gain;
    const float k = std::tan(std::numbers::pi_v<float> * mNormalisedFrequency);
    const float v = std::pow(10.0f, std::fabs(gain) / 20.0f);
    const float kk = k * k;
    float norm = 1.0f / (1.0f + k / mQ + kk);
    switch (mType) {
    case Type::LowPass:
        mB0 = kk * norm;
        mB1 = 2.0f * mB0;
        mB2 = mB0;
        mA2 = (1.0f - k / mQ + kk) * norm;
        break;
    case Type::HighPass:
        mB0 = norm;
        mB1 = -2.0f * norm;
        mB2 = mB0;
        mA2 = (1.0f - k / mQ + kk) * norm;
        break;
    case Type::BandPass:
        mB0 = (k / mQ) * norm;
        mB1 = 0.0f;
        mB2 = -mB0;
        mA2 = (1.0f - k / mQ + kk) * norm;
        break;
    case Type::Peak:
        if (gain >= 0.0f) {
            mB0 = (1.0f + v * k / mQ + kk) * norm;
            mB2 = (1.0f - v * k / mQ + kk) * norm;
            mA2 = (1.0f - k / mQ + kk) * norm;
        } else {
            norm = 1.0f / (1.0f + v * k / mQ + kk);
            mB0 = (1.0f + k / mQ + kk) * norm;
            mB2 = (1.0f - k / mQ + kk) * norm;
            mA2 = (1.0f - v * k / mQ + kk) * norm;
        }
        break;
    case Type::Notch:
        mB0 = (1.0f + kk) * norm;
        mB2 = mB0;
        mA2 = (1.0f - k / mQ + kk) * norm;
        break;
    default:
        return;
    }
    mA1 = 2.0f * (kk - 1.0f) * norm;
    if (mType == Type::Peak || mType == Type::Notch) {
        mB1 = mA1;
    }
}

void BiQuadFilter::Process(std::unique_ptr<float[]>& block, unsigned count) {
    Process(block.get(), count);
}

void BiQuadFilter::Process(float* samples, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        const float x = std::isnan(samples[i]) ? 0.0f : samples[i];
        const float y = mB0 * x + mZ1;
        samples[i] = y;
        mZ1 = mB1 * x - mA1 * y + mZ2;
        mZ2 = mB2 * x - mA2 * y;
    }
}

}  // namespace Audio

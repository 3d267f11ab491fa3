#pragma once

#include "Source/Audio/IAudioFilter.h"

#include <cstdint>

namespace Audio {

// Second-order section designed with the bilinear transform, processed in transposed direct form II.
class BiQuadFilter : public IAudioFilter {
public:
    enum class Type : std::int32_t { LowPass = 0, HighPass = 1, BandPass = 2, Peak = 3, Notch = 4 };

    explicit BiQuadFilter(Type type = Type::LowPass) : mType(type) {}

    void SetParameters(unsigned sampleRate, float frequency, float q, float gain) override;
    void Process(std::unique_ptr<float[]>& block, unsigned count) override;
    void Process(float* samples, unsigned count);

    // Coefficients b0, b1, b2, a1, a2 (a0 is 1).
    float B0() const { return mB0; }
    float B1() const { return mB1; }
    float B2() const { return mB2; }
    float A1() const { return mA1; }
    float A2() const { return mA2; }

private:
    Type mType;
    float mB0 = 1.0f;
    float mB1 = 0.0f;
    float mB2 = 0.0f;
    float mA1 = 0.0f;
    float mA2 = 0.0f;
    float mNormalisedFrequency = 0.5f;
    float mQ = 0.70710677f;
    float mGainDb = 0.0f;
    float mZ1 = 0.0f;
    float mZ2 = 0.0f;
};

}  // namespace Audio

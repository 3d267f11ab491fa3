#pragma once

#include "Source/Audio/IAudioFilter.h"

#include <cstdint>

namespace Audio {

// Second-order section designed with the bilinear transform, processed in transposed direct form II.
class BiQuadFilter : public IAudioFilter {
public:
    enum class Type : std::int32_t { LowPass = 0, HighPass = 1, BandPass = 2, Peak = 3, Notch = 4 };

    explicit BiQuadFilter(Type type = Type::LowPass) : type(type) {}

    void SetParameters(unsigned sampleRate, float frequency, float q, float gain) override;
    void Process(std::unique_ptr<float[]>& block, unsigned count) override;
    void Process(float* samples, unsigned count);

    // Coefficients b0, b1, b2, a1, a2 (a0 is 1).
    float B0() const { return b0; }
    float B1() const { return b1; }
    float B2() const { return b2; }
    float A1() const { return a1; }
    float A2() const { return a2; }

private:
    Type type;
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float normalisedFrequency = 0.5f;
    float q = 0.70710677f;
    float gainDb = 0.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;
};

}  // namespace Audio

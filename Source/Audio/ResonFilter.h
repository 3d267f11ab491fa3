#pragma once

#include "Source/Audio/IAudioFilter.h"

namespace Audio {

// Two-pole resonator at a frequency with bandwidth frequency ÷ Q and zeros at ±√R.
class ResonFilter : public IAudioFilter {
public:
    void SetParameters(unsigned sampleRate, float frequency, float q, float gain) override;
    void Process(std::unique_ptr<float[]>& block, unsigned count) override;

    float Radius() const { return r; }
    float C1() const { return c1; }
    float C2() const { return c2; }

private:
    float r = 0.0f;
    float c1 = 0.0f;
    float c2 = 0.0f;
    float frequency = 0.5f;
    float q = 0.70710677f;
    float gain = 0.0f;
    float inputScale = 1.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;
};

}  // namespace Audio

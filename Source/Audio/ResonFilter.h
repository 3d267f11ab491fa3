#pragma once

#include "Source/Audio/IAudioFilter.h"

namespace Audio {

// Two-pole resonator at a frequency with bandwidth frequency ÷ Q and zeros at ±√R.
class ResonFilter : public IAudioFilter {
public:
    void SetParameters(unsigned sampleRate, float frequency, float q, float gain) override;
    void Process(std::unique_ptr<float[]>& block, unsigned count) override;

    float Radius() const { return mR; }
    float C1() const { return mC1; }
    float C2() const { return mC2; }

private:
    float mR = 0.0f;
    float mC1 = 0.0f;
    float mC2 = 0.0f;
    float mFrequency = 0.5f;
    float mQ = 0.70710677f;
    float mGain = 0.0f;
    float mInputScale = 1.0f;
    float mZ1 = 0.0f;
    float mZ2 = 0.0f;
};

}  // namespace Audio

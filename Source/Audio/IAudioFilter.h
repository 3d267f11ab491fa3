#pragma once

#include <memory>

namespace Audio {

// A recursive filter that works in place on blocks of floats and keeps its state between blocks.
class IAudioFilter {
public:
    virtual ~IAudioFilter() = default;
    // Recomputes the coefficients; the state is kept, so parameters can change between blocks.
    virtual void SetParameters(unsigned sampleRate, float frequency, float q, float gain) = 0;
    virtual void Process(std::unique_ptr<float[]>& block, unsigned count) = 0;
};

}  // namespace Audio

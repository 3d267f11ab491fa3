#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace corvane::test {

// Interleaved float test signals at a known rate.
struct StereoSignal {
    std::uint32_t rate = 48000;
    std::vector<float> samples;  // interleaved left, right

    std::uint32_t Frames() const { return static_cast<std::uint32_t>(samples.size() / 2); }
    const float* At(std::uint32_t frame) const { return samples.data() + 2 * static_cast<std::size_t>(frame); }
};

// A click every `periodFrames`: a short burst of a 1 kHz sine, left at `leftAmplitude`, right at
// `rightAmplitude`, starting at frame `firstClick`.
inline StereoSignal ClickTrack(std::uint32_t frames, std::uint32_t periodFrames, std::uint32_t firstClick,
                               float leftAmplitude = 0.8f, float rightAmplitude = 0.8f,
                               std::uint32_t clickFrames = 240, std::uint32_t rate = 48000)
{
    StereoSignal signal;
    signal.rate = rate;
    signal.samples.assign(2 * static_cast<std::size_t>(frames), 0.0f);
    for (std::uint32_t start = firstClick; start < frames; start += periodFrames) {
        for (std::uint32_t i = 0; i < clickFrames && start + i < frames; ++i) {
            const float value = std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * static_cast<float>(i) /
                                         static_cast<float>(rate));
            signal.samples[2 * (start + i)] = leftAmplitude * value;
            signal.samples[2 * (start + i) + 1] = rightAmplitude * value;
        }
    }
    return signal;
}

inline StereoSignal Sine(std::uint32_t frames, float frequency, float amplitude, std::uint32_t rate = 48000)
{
    StereoSignal signal;
    signal.rate = rate;
    signal.samples.resize(2 * static_cast<std::size_t>(frames));
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float value = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
        signal.samples[2 * i] = value;
        signal.samples[2 * i + 1] = value;
    }
    return signal;
}

}  // namespace corvane::test

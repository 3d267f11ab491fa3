#pragma once

namespace Corvane::Brightness {

// The brightness slider shows a streaming gain (0..4) on a bent scale: gains below 1 take the
// lower half of the slider, gains 1 to 4 the upper half.
inline float GainToSlider(float gain) {
    return gain < 1.0f ? gain * 0.5f : 0.5f + (gain - 1.0f) / 3.0f * 0.5f;
}

inline float SliderToGain(float slider) {
    return slider < 0.5f ? 2.0f * slider : 1.0f + (slider - 0.5f) * 2.0f * 3.0f;
}

}  // namespace Corvane::Brightness

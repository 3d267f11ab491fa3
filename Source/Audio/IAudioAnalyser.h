#pragma once

#include "Source/Audio/AudioTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics {
struct AnalyzedArea;
}

namespace Audio {

// Settings of the energy and beat analyser, filled per sync mode from the mode's video section.
struct AudioAnalyserOptions {
    float lowLevel = 1.0f;
    float highLevel = 5.0f;
    std::uint32_t noAudioResetMs = 1000;
    std::uint32_t silenceDurationMs = 3000;
    float silenceDecay = 0.5f;
    float decayTargetFactor = 0.75f;
    float smoothingAlpha = 0.97f;
    bool vocalRemoval = true;
    bool localisation = true;
    float fluxThreshold = 0.45f;
};

class IAudioAnalyserDebugger {
public:
    virtual ~IAudioAnalyserDebugger() = default;
    virtual void OnEnergyData(float flux, float ultimateEnergy, float decayTarget, float beatThreshold,
                              float leftLoudness, float rightLoudness, std::uint64_t preheatMs,
                              std::uint64_t totalPreheatMs, bool channelsCarrySameSignal) = 0;
    virtual void OnAnalysedArea(const std::vector<Graphics::AnalyzedArea>& areas, float first, float second) = 0;
};

// Turns captured audio into one brightness level per channel: the high level on a beat, the low
// level otherwise.
class IAudioAnalyser {
public:
    virtual ~IAudioAnalyser() = default;
    virtual void SetAudioInfo(const AudioInfo& info) = 0;
    // Consumes the whole buffer and writes one level per entry of `levels` (sized to the channel count).
    virtual void Analyse(const AudioData& buffer, const AudioAnalyserOptions& options, std::vector<float>& levels,
                         float fluxThreshold) = 0;
    virtual void SetDebugger(std::weak_ptr<IAudioAnalyserDebugger> debugger) = 0;
};

}  // namespace Audio

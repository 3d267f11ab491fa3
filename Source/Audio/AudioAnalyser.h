#pragma once

#include "Source/Audio/AudioUtil.h"
#include "Source/Audio/IAudioAnalyser.h"
#include "Source/Audio/VocalRemover.h"

#include <functional>
#include <mutex>

namespace Core {
class ICoreAccess;
}

namespace Audio {

// Energy and beat analysis over 1024-frame blocks: energy flux against a slowly adapting ultimate
// energy, a 10-second preheat, silence decay, localisation and optional vocal removal. Allocates
// everything at creation; Analyse allocates nothing.
class AudioAnalyser : public IAudioAnalyser {
public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::uint32_t kBlockSize = 1024;
    static constexpr std::uint64_t kPreheatMs = 10000;

    // The clock gives monotonic milliseconds (the monotonic system clock unless a test passes its own).
    static std::shared_ptr<IAudioAnalyser> Create(Clock clock = {});
    // The program's form: the core access is not kept.
    static std::shared_ptr<IAudioAnalyser> Create(const std::shared_ptr<Core::ICoreAccess>& access);

    explicit AudioAnalyser(Clock clock);

    void SetAudioInfo(const AudioInfo& info) override;
    void Analyse(const AudioData& buffer, const AudioAnalyserOptions& options, std::vector<float>& levels,
                 float fluxThreshold) override;
    void SetDebugger(std::weak_ptr<IAudioAnalyserDebugger> debugger) override;

    // Read-outs for the debug view and tests.
    float UltimateEnergy() const { return ultimateEnergy; }
    float DecayTarget() const { return decayTarget; }
    std::uint64_t PreheatMs() const { return preheatMs; }
    std::uint32_t WritePosition() const { return writePosition; }

private:
    void Init();
    void CopyLevels(std::vector<float>& levels) const;
    void AnalyseBlock(const AudioAnalyserOptions& options, float fluxThreshold, float difference);
    void ResetAnalysis();
    void SetLevels(float level, bool localise);
    std::shared_ptr<IAudioAnalyserDebugger> LockDebugger();

    Clock clock;
    AudioInfo info;
    std::shared_ptr<AudioUtil> util;
    FloatBlock firstChannel;
    FloatBlock secondChannel;
    FloatBlock mix;
    FloatBlock energy;
    FloatBlock previousEnergy;
    std::uint32_t writePosition = 0;
    std::uint32_t n = kBlockSize;
    std::uint64_t lastBlockMs = 0;
    std::uint64_t silenceMs = 0;
    std::uint64_t decayTimerMs = 0;
    std::uint64_t preheatMs = 0;
    float ultimateEnergy = 0.0f;
    float decayTarget = 0.0f;
    float channelDifference = 0.0f;
    float leftLoudness = 0.0f;
    float rightLoudness = 0.0f;
    std::uint32_t pieces = 0;
    bool levelsFilled = false;
    std::vector<float> channelLevels;
    VocalRemover vocalRemover;
    std::mutex debuggerMutex;
    std::weak_ptr<IAudioAnalyserDebugger> debugger;
};

}  // namespace Audio

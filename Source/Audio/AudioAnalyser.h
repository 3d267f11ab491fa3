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
    float UltimateEnergy() const { return mUltimateEnergy; }
    float DecayTarget() const { return mDecayTarget; }
    std::uint64_t PreheatMs() const { return mPreheatMs; }
    std::uint32_t WritePosition() const { return mWritePosition; }

private:
    void Init();
    void CopyLevels(std::vector<float>& levels) const;
    void AnalyseBlock(const AudioAnalyserOptions& options, float fluxThreshold, float difference);
    void ResetAnalysis();
    void SetLevels(float level, bool localise);
    std::shared_ptr<IAudioAnalyserDebugger> LockDebugger();

    Clock mClock;
    AudioInfo mInfo;
    std::shared_ptr<AudioUtil> mUtil;
    FloatBlock mFirstChannel;
    FloatBlock mSecondChannel;
    FloatBlock mMix;
    FloatBlock mEnergy;
    FloatBlock mPreviousEnergy;
    std::uint32_t mWritePosition = 0;
    std::uint32_t mN = kBlockSize;
    std::uint64_t mLastBlockMs = 0;
    std::uint64_t mSilenceMs = 0;
    std::uint64_t mDecayTimerMs = 0;
    std::uint64_t mPreheatMs = 0;
    float mUltimateEnergy = 0.0f;
    float mDecayTarget = 0.0f;
    float mChannelDifference = 0.0f;
    float mLeftLoudness = 0.0f;
    float mRightLoudness = 0.0f;
    std::uint32_t mPieces = 0;
    bool mLevelsFilled = false;
    std::vector<float> mChannelLevels;
    VocalRemover mVocalRemover;
    std::mutex mDebuggerMutex;
    std::weak_ptr<IAudioAnalyserDebugger> mDebugger;
};

}  // namespace Audio

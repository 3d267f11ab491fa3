#include "Source/Audio/AudioAnalyser.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/TimeHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Audio {
namespace {

constexpr float kMinimumTarget = 0.5f;
constexpr float kFloorValue = 0.0001f;
constexpr float kSilenceEnergy = 0.001f;
constexpr float kSameSignalDifference = 0.05f;
constexpr std::uint64_t kTargetDecayMs = 300000;

}  // namespace

std::shared_ptr<IAudioAnalyser> AudioAnalyser::Create(Clock clock) {
    return std::make_shared<AudioAnalyser>(std::move(clock));
}

std::shared_ptr<IAudioAnalyser> AudioAnalyser::Create(const std::shared_ptr<Core::ICoreAccess>&) {
    return Create(Clock{});
}

AudioAnalyser::AudioAnalyser(Clock clock) : mClock(clock ? std::move(clock) : Clock(&Util::GetMonotonicTimeMs)) {
    Init();
}

void AudioAnalyser::Init() {
    mN = kBlockSize;
    mUtil = AudioUtil::Create(mN);
    mFirstChannel = std::make_unique<float[]>(mN);
    mSecondChannel = std::make_unique<float[]>(mN);
    mMix = std::make_unique<float[]>(mN);
    mEnergy = std::make_unique<float[]>(mN);
    mPreviousEnergy = std::make_unique<float[]>(mN);
}

void AudioAnalyser::SetAudioInfo(const AudioInfo& newInfo) {
    mInfo = newInfo;
    mVocalRemover.Setup(mInfo.sampleRate, 120.0f, 9000.0f, mN);
    mChannelLevels.resize(mInfo.channels, 0.0f);
}

void AudioAnalyser::SetDebugger(std::weak_ptr<IAudioAnalyserDebugger> newDebugger) {
    std::lock_guard<std::mutex> lock(mDebuggerMutex);
    mDebugger = std::move(newDebugger);
}

std::shared_ptr<IAudioAnalyserDebugger> AudioAnalyser::LockDebugger() {
    std::lock_guard<std::mutex> lock(mDebuggerMutex);
    return mDebugger.lock();
}

void AudioAnalyser::CopyLevels(std::vector<float>& levels) const {
    const std::size_t count = std::min(levels.size(), mChannelLevels.size());
    std::copy_n(mChannelLevels.begin(), count, levels.begin());
}

void AudioAnalyser::Analyse(const AudioData& buffer, const AudioAnalyserOptions& options, std::vector<float>& levels,
                            float fluxThreshold) {
    if (!mLevelsFilled) {
        std::fill(mChannelLevels.begin(), mChannelLevels.end(), options.lowLevel);
        mLevelsFilled = true;
    }
    CopyLevels(levels);
    std::uint32_t offset = 0;
    while (true) {
        float firstLevel = 0.0f;
        float secondLevel = 0.0f;
        float difference = 0.0f;
        const int copied = mUtil->CopyChannels(buffer, offset, mWritePosition, mFirstChannel, mSecondChannel,
                                               firstLevel, secondLevel, difference, mInfo);
        ++mPieces;
        if (copied < 0) {
            return;
        }
        const float share = static_cast<float>(copied) / static_cast<float>(mN);
        mLeftLoudness += firstLevel * share;
        mRightLoudness += secondLevel * share;
        offset += static_cast<std::uint32_t>(copied);
        if (mWritePosition < mN) {
            return;
        }
        mLeftLoudness /= static_cast<float>(mPieces);
        mRightLoudness /= static_cast<float>(mPieces);
        AnalyseBlock(options, fluxThreshold, difference);
        mWritePosition = 0;
        mPieces = 0;
        mLeftLoudness = 0.0f;
        mRightLoudness = 0.0f;
        if (offset >= buffer.frames) {
            break;
        }
    }
    CopyLevels(levels);
}

void AudioAnalyser::ResetAnalysis() {
    mUltimateEnergy = 0.0f;
    mDecayTarget = 0.0f;
    mSilenceMs = 0;
    mPreheatMs = 0;
    mChannelDifference = 0.0f;
    std::memset(mEnergy.get(), 0, sizeof(float) * mN);
    std::memset(mPreviousEnergy.get(), 0, sizeof(float) * mN);
    mWritePosition = 0;
    Log("Haven't got audio since 1 second, so reset...\n");
}

void AudioAnalyser::AnalyseBlock(const AudioAnalyserOptions& options, float fluxThreshold, float difference) {
    const auto now = static_cast<std::uint64_t>(mClock());
    // An out-of-order clock reading counts as no time passed rather than as a huge gap.
    std::uint64_t dt = now >= mLastBlockMs ? now - mLastBlockMs : 0;
    mLastBlockMs = now;
    if (dt > options.noAudioResetMs) {
        ResetAnalysis();
        dt = 0;
    }

    if (mPreheatMs <= kPreheatMs - 1 && mDecayTarget > kMinimumTarget) {
        mChannelDifference += difference;
        if (mPreheatMs + dt > kPreheatMs) {
            mDecayTarget = std::max(kMinimumTarget, mUltimateEnergy * options.decayTargetFactor);
            mPreheatMs = kPreheatMs;
        } else {
            mPreheatMs += dt;
        }
    }

    const float* source = mFirstChannel.get();
    if (options.vocalRemoval && std::fabs(mChannelDifference) > kSameSignalDifference && mInfo.channels >= 2) {
        mVocalRemover.Process(mFirstChannel, mSecondChannel, mMix, mN);
        source = mMix.get();
    }

    float blockEnergy = 0.0f;
    float flux = 0.0f;
    for (std::uint32_t i = 0; i < mN; ++i) {
        const float e = source[i] * source[i];
        mEnergy[i] = e;
        blockEnergy += e;
        flux += e - mPreviousEnergy[i];
    }
    std::swap(mEnergy, mPreviousEnergy);
    if (blockEnergy < kFloorValue) {
        blockEnergy = 0.0f;
    }
    if (flux < kFloorValue) {
        flux = 0.0f;
    }

    if (blockEnergy < kSilenceEnergy) {
        mSilenceMs += dt;
        if (mSilenceMs >= options.silenceDurationMs) {
            mUltimateEnergy = std::max(kMinimumTarget, options.silenceDecay * mUltimateEnergy);
            mDecayTarget = mUltimateEnergy;
            mSilenceMs = 0;
            Log("Silence for 3 sec, decay ultimate energy %f\n", mUltimateEnergy);
        }
    } else {
        mSilenceMs = 0;
    }

    mDecayTimerMs += dt;
    mUltimateEnergy = options.smoothingAlpha * mUltimateEnergy + (1.0f - options.smoothingAlpha) * mDecayTarget;
    if (mDecayTimerMs > kTargetDecayMs) {
        mDecayTarget = std::max(kMinimumTarget, mDecayTarget * 0.75f);
        mDecayTimerMs = 0;
    }

    float level = options.lowLevel;
    if (mPreheatMs >= kPreheatMs && flux > mUltimateEnergy * fluxThreshold) {
        level = options.highLevel;
        mDecayTimerMs = 0;
    }
    if (flux > mUltimateEnergy) {
        mUltimateEnergy = flux;
        mDecayTarget = std::max(kMinimumTarget, options.decayTargetFactor * flux);
        mDecayTimerMs = 0;
    }

    if (auto receiver = LockDebugger()) {
        receiver->OnEnergyData(flux, mUltimateEnergy, mDecayTarget, fluxThreshold * mUltimateEnergy, mLeftLoudness,
                               mRightLoudness, mPreheatMs, kPreheatMs,
                               std::fabs(mChannelDifference) <= kSameSignalDifference);
    }
    SetLevels(level, options.localisation);
}

void AudioAnalyser::SetLevels(float level, bool localise) {
    if (mChannelLevels.empty()) {
        return;
    }
    if (mChannelLevels.size() >= 2 && mInfo.channels >= 2) {
        if (localise) {
            const bool leftLouder = mLeftLoudness > mRightLoudness;
            const float louder = leftLouder ? mLeftLoudness : mRightLoudness;
            const float quieter = leftLouder ? mRightLoudness : mLeftLoudness;
            const float scaled = (mLeftLoudness == 0.0f || louder == 0.0f) ? 0.0f : level * (quieter / louder);
            mChannelLevels[0] = leftLouder ? level : scaled;
            mChannelLevels[1] = leftLouder ? scaled : level;
        } else {
            mChannelLevels[0] = level;
            mChannelLevels[1] = level;
        }
    } else {
        mChannelLevels[0] = level;
    }
}

}  // namespace Audio

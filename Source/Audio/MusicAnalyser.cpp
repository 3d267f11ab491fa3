#include "Source/Audio/MusicAnalyser.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/BiQuadFilter.h"
#include "Source/Audio/ResonFilter.h"
#include "Source/Audio/TimeHelpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>

namespace Audio {
namespace {

constexpr double kTickRate = 30.0;
constexpr double kPassBudgetMs = 32.999999821186066;
constexpr float kHighestCentreShare = 0.45f;

float NoteToFrequency(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// Per-pass weight of a smoothing constant defined per 1/30 s tick.
float Weight(float alpha, float k) {
    return std::pow(1.0f - alpha, k);
}

void MoveTowards(float& value, float target, float weight) {
    value = weight * value + (1.0f - weight) * target;
}

}  // namespace

std::shared_ptr<MusicAnalyser> MusicAnalyser::Create(const MusicAnalyserOptions& options, Clock clock, bool threaded) {
    auto analyser = std::make_shared<MusicAnalyser>(options, std::move(clock));
    if (threaded) {
        analyser->StartThread();
    }
    return analyser;
}

std::shared_ptr<IMusicAnalyser> MusicAnalyser::Create(const std::shared_ptr<Core::ICoreAccess>&,
                                                      const MusicAnalyserOptions* options) {
    return Create(options ? *options : MusicAnalyserOptions{}, Clock{}, true);
}

MusicAnalyser::MusicAnalyser(const MusicAnalyserOptions& newOptions, Clock newClock)
    : mClock(newClock ? std::move(newClock) : Clock(&Util::GetMonotonicTimeMs)),
      mOptions(newOptions),
      mUtil(AudioUtil::Create(kBlockSize)),
      mRandom(std::random_device{}()) {}

MusicAnalyser::~MusicAnalyser() {
    mStop = true;
    mThread.reset();
}

void MusicAnalyser::StartThread() {
    mThread = std::make_unique<support::Thread>(kThreadName, [this] { RunLoop(); });
}

void MusicAnalyser::RunLoop() {
    while (!mStop) {
        const auto start = std::chrono::steady_clock::now();
        const double work = Interpolate(mLoopRate.load());
        const double workMs = work * 1000.0;
        if (workMs < kPassBudgetMs) {
            const auto sleepMs = static_cast<long>(kPassBudgetMs - workMs);
            if (sleepMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            }
        } else {
            Log("Warning, music interpolation loop is taking more than %fms to run: %f\n", kPassBudgetMs, workMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (passSeconds > 0.0) {
            mLoopRate = 1.0 / passSeconds;
        }
    }
}

double MusicAnalyser::Interpolate(double rate) {
    const auto start = std::chrono::steady_clock::now();
    bool report = false;
    float reportPeak = 0.0f;
    float reportProgress = 0.0f;
    std::uint32_t reportChannels = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const float k = static_cast<float>(kTickRate / (rate > 0.0 ? rate : kTickRate));

        mPeakFollower -= (1.0f - Weight(mFallRate, k)) * mPeakFollowerStart;
        mPeakFollower = std::clamp(mPeakFollower, 0.0f, std::max(mGainCap, 0.0f));

        const float cutoffAlpha = mLastBassMedian > mOptions.FFCompressionThreshold ? mOptions.FFCompressionAlphaDown
                                                                                    : mOptions.FFCompressionAlphaUp;
        MoveTowards(mBassCutoff, mBassCutoffTarget, Weight(cutoffAlpha, k));

        const float minorAlpha = mMinorTarget < mMinorThreshold ? mOptions.MinorEventThresholdAlphaDown
                                                                : mOptions.MinorEventThresholdAlphaUp;
        MoveTowards(mMinorThreshold, mMinorTarget, Weight(minorAlpha, k));

        float majorAlpha = mOptions.MajorEventThresholdAlphaDown;
        if (mMajorTarget >= mMajorThreshold) {
            const double reduction = mOptions.MajorEventThresholdAlphaUpReductionTime;
            const double share = reduction > 0.0 ? mSinceMajorMs / reduction : 1.0;
            majorAlpha = static_cast<float>(mOptions.MajorEventThresholdAlphaUpScaleMin +
                                            (static_cast<double>(mOptions.MajorEventThresholdAlphaUpScaleMax) -
                                             mOptions.MajorEventThresholdAlphaUpScaleMin) *
                                                share);
        }
        MoveTowards(mMajorThreshold, mMajorTarget, Weight(majorAlpha, k));

        for (std::uint32_t b = 0; b < mBandCount; ++b) {
            const float alpha = mSmoothedLevels[b] < mLevels[b] ? mParams.ChannelAlphaUp : mParams.ChannelAlphaDown;
            MoveTowards(mSmoothedLevels[b], mLevels[b], Weight(alpha, k));
        }

        if (mShuffling) {
            const float weight = Weight(mParams.ChannelShuffleAlpha, k);
            mShuffleProgress = weight * mShuffleProgress + (1.0f - weight);
            if (mShuffleProgress >= 0.99f) {
                mShuffleProgress = 0.0f;
                mShuffling = false;
                mCurrentMapping = mTargetMapping;
            }
        }

        for (std::uint32_t i = 0; i < mChannelCount; ++i) {
            mOutputs[i] = (1.0f - mShuffleProgress) * mSmoothedLevels[mCurrentMapping[i] + 1] +
                          mShuffleProgress * mSmoothedLevels[mTargetMapping[i] + 1];
        }

        if (LockDebugger() && !mOutputs.empty()) {
            mReportCurrent.assign(mCurrentMapping.begin(), mCurrentMapping.end());
            mReportTarget.assign(mTargetMapping.begin(), mTargetMapping.end());
            mReportSmoothed.assign(mSmoothedLevels.begin(), mSmoothedLevels.end());
            mReportOutputs.assign(mOutputs.begin(), mOutputs.end());
            reportPeak = mPeakFollower;
            reportProgress = mShuffleProgress;
            reportChannels = mBandCount > 0 ? mBandCount - 1 : 0;
            report = true;
        }
    }
    const double work = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSinceMajorMs = std::min(mSinceMajorMs + work * 1000.0,
                                 static_cast<double>(mOptions.MajorEventThresholdAlphaUpReductionTime));
    }
    if (report) {
        if (auto receiver = LockDebugger()) {
            receiver->OnChannelOutput(reportChannels, mReportCurrent, mReportTarget, mReportSmoothed, mReportOutputs,
                                      reportPeak, reportProgress, work);
        }
    }
    return work;
}

std::shared_ptr<IMusicAnalyserDebugger> MusicAnalyser::LockDebugger() const {
    std::lock_guard<std::mutex> lock(mDebuggerMutex);
    return mDebugger.lock();
}

void MusicAnalyser::SetDebugger(std::weak_ptr<IMusicAnalyserDebugger> newDebugger) {
    std::lock_guard<std::mutex> lock(mDebuggerMutex);
    mDebugger = std::move(newDebugger);
}

void MusicAnalyser::ResizeHistory(std::uint32_t sampleRate) {
    const auto ringLength = static_cast<std::uint32_t>(static_cast<double>(sampleRate) * 2.5 / mN);
    // The median window reads the ring; a history setting longer than the ring is cut to the ring.
    const std::uint32_t window = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(mOptions.LPFPeakValueHistorySize) * sampleRate / mN, ringLength);
    mBassMaxima.assign(ringLength, 0.0f);
    mBassMinima.assign(ringLength, 0.0f);
    mMedianWindow.assign(window, 0.0f);
    mRingIndex = 0;
}

void MusicAnalyser::SetAudioInfo(const AudioInfo& newInfo, bool force) {
    const bool same = newInfo.bitsPerSample == mInfo.bitsPerSample && newInfo.sampleRate == mInfo.sampleRate &&
                      newInfo.channels == mInfo.channels && newInfo.format == mInfo.format;
    if (same && !force) {
        std::fill(mBassMaxima.begin(), mBassMaxima.end(), 0.0f);
        std::fill(mBassMinima.begin(), mBassMinima.end(), 0.0f);
        std::fill(mMedianWindow.begin(), mMedianWindow.end(), 0.0f);
    } else {
        ResizeHistory(newInfo.sampleRate);
    }
    mInfo = newInfo;
    if (auto receiver = LockDebugger()) {
        receiver->OnAnalyserSettings(mOptions.MinFF, mOptions.MaxFF, mOptions.AnchorPitch, mInfo.bufferDurationMs);
    }
}

void MusicAnalyser::SetOptions(const MusicAnalyserOptions& newOptions) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOptions = newOptions;
    SetAudioInfo(mInfo, true);
}

void MusicAnalyser::Reset() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mBandCount != 0) {
        RebuildBands(mChannelCount);
    }
}

void MusicAnalyser::RebuildBands(std::uint32_t channels) {
    mChannelCount = channels;
    mBandCount = channels + 1;
    mFilters.clear();
    mBandBlocks.clear();
    for (std::uint32_t b = 0; b < mBandCount; ++b) {
        if (b == 0) {
            mFilters.push_back(std::make_shared<BiQuadFilter>(BiQuadFilter::Type::LowPass));
        } else if (b == mBandCount - 1 && mBandCount > 2) {
            mFilters.push_back(std::make_shared<BiQuadFilter>(BiQuadFilter::Type::HighPass));
        } else {
            mFilters.push_back(std::make_shared<ResonFilter>());
        }
        mBandBlocks.push_back(std::make_unique<float[]>(mN));
    }
    mCentres.assign(mBandCount, 0.0f);
    mLevels.assign(mBandCount, 0.0f);
    mSmoothedLevels.assign(mBandCount, 0.0f);
    mOutputs.assign(channels, 0.0f);
    mCurrentMapping.resize(channels);
    std::iota(mCurrentMapping.begin(), mCurrentMapping.end(), 0);
    mTargetMapping = mCurrentMapping;
    mShuffleProgress = 0.0f;
    mShuffling = false;
    mReportCurrent.reserve(channels);
    mReportTarget.reserve(channels);
    mReportSmoothed.reserve(mBandCount);
    mReportOutputs.reserve(channels);
}

void MusicAnalyser::Analyse(const AudioData& buffer, const MusicAnalyserParams& newParams, std::uint32_t channels,
                            bool& minor, bool& major, std::vector<float>& callerOutputs) {
    const std::int64_t now = mClock();
    // An out-of-order clock reading counts as no time passed.
    const double dt = now >= mLastAnalyseMs ? static_cast<double>(now - mLastAnalyseMs) : 0.0;
    mLastAnalyseMs = now;
    const std::uint32_t blocks = buffer.frames >= mN ? buffer.frames / mN : 1;
    minor = false;
    major = false;

    std::lock_guard<std::mutex> lock(mMutex);
    mParams = newParams;
    mGainCap = buffer.gain;
    if (mBandCount != channels + 1) {
        RebuildBands(channels);
    }
    if (dt > 1000.0) {
        mPeakFollower = 0.0f;
        mPeakFollowerStart = 0.0f;
        mSinceMajorMs = 0.0;
    }
    const auto receiver = LockDebugger();
    std::uint32_t offset = 0;
    while (true) {
        const int copied = mUtil->CopyAudioData(buffer, offset, mWritePosition, mBandBlocks[0], mInfo, false);
        if (copied < 0) {
            break;
        }
        offset += static_cast<std::uint32_t>(copied);
        if (mWritePosition < mN) {
            break;
        }
        AnalyseBlock(dt / blocks, buffer.noiseFloor, buffer.fromInputDevice, minor, major, receiver.get());
        mWritePosition = 0;
        if (offset >= buffer.frames) {
            break;
        }
    }
    const std::size_t count = std::min<std::size_t>(mChannelCount, callerOutputs.size());
    std::copy_n(mOutputs.begin(), count, callerOutputs.begin());
}

void MusicAnalyser::AnalyseBlock(double blockMs, float noiseFloor, bool fromInputDevice, bool& minor, bool& major,
                                 IMusicAnalyserDebugger* receiver) {
    if (mInfo.sampleRate == 0) {
        // No format yet: filters cannot be designed without a sample rate.
        return;
    }
    const float rawPeak = mUtil->GetPeakAmplitudeLevelTD(mBandBlocks[0], mN, 0);
    const float peak = Normalise(rawPeak, blockMs, noiseFloor, fromInputDevice);
    for (std::uint32_t b = 1; b < mBandCount; ++b) {
        std::copy_n(mBandBlocks[0].get(), mN, mBandBlocks[b].get());
    }
    if (receiver) {
        receiver->OnPeakLevel(rawPeak, peak);
    }
    DetectEvents(peak, blockMs, minor, major, receiver);
    UpdateBassCutoff(blockMs);
    SetUpFilters(receiver);
    for (std::uint32_t b = 0; b < mBandCount; ++b) {
        mFilters[b]->Process(mBandBlocks[b], mN);
    }
    MeasureBands(receiver);
    if (receiver) {
        receiver->OnBandSignals(mBandBlocks, mN);
    }
    ArmShuffle(blockMs, minor);
}

float MusicAnalyser::Normalise(float rawPeak, double blockMs, float noiseFloor, bool fromInputDevice) {
    const float k = fromInputDevice ? 3.0f : 1.25f;
    const float m0 = fromInputDevice ? 1.0f : 2.0f;
    float peak = rawPeak;
    if (peak <= noiseFloor) {
        if (mQuietMs >= 1000.0) {
            mPeakFollower = 0.0f;
            mPeakFollowerStart = 0.0f;
            peak = 0.0f;
        }
        mQuietMs += blockMs;
    } else {
        mQuietMs = blockMs;
    }
    if (peak > mPeakFollower) {
        mPeakFollower = (mPeakFollower == 0.0f || peak > 1.5f * mPeakFollower) ? k * peak : peak;
        mPeakFollowerStart = mPeakFollower;
    }

    float fall = 0.0f;
    if (mPeakFollower > noiseFloor) {
        const float r = peak / mPeakFollower;
        double delayMs = -1.0;
        float value = 0.0f;
        if (r < 0.1f) {
            delayMs = m0 * 500.0;
            value = (10.0f / m0 - 30.0f) * (r / 0.1f) + 30.0f;
        } else if (r < 0.25f) {
            delayMs = m0 * 1000.0;
            value = (1.0f - 10.0f / m0) * ((r - 0.1f) / 0.15f) + 10.0f / m0;
        } else if (r < 0.7f) {
            delayMs = m0 * 3000.0;
            value = 1.0f - 1.7f * (r - 0.25f);
        } else if (r < 0.85f) {
            delayMs = 10000.0;
            value = (r - 0.75f) / (-0.14999998f) * 0.15f + 0.15f;
        }
        if (delayMs >= 0.0) {
            fall = mDecayDelayMs >= delayMs ? value : 0.0f;
            mDecayDelayMs += blockMs;
        } else {
            mDecayDelayMs = 0.0;
        }
    } else {
        mDecayDelayMs = 0.0;
    }
    mFallRate = fall * mOptions.VolumeNormalizationAlphaDown;

    float gain = 1.0f;
    if (mPeakFollower > noiseFloor) {
        gain = 1.0f / mPeakFollower;
    } else if (fromInputDevice) {
        gain = 0.0f;
    }
    float* block = mBandBlocks[0].get();
    for (std::uint32_t i = 0; i < mN; ++i) {
        block[i] *= gain;
    }
    return peak * gain;
}

void MusicAnalyser::DetectEvents(float peak, double blockMs, bool& minor, bool& major,
                                 IMusicAnalyserDebugger* receiver) {
    mMinorTarget = ((mOptions.MinorEventThresholdScaleMax - mOptions.MinorEventThresholdScaleMin) * mMinorThreshold +
                    mOptions.MinorEventThresholdScaleMin) *
                   peak;
    mMajorTarget = ((mOptions.MajorEventThresholdScaleMax - mOptions.MajorEventThresholdScaleMin) * mMajorThreshold +
                    mOptions.MajorEventThresholdScaleMin) *
                   peak;
    mEventWindowMs += blockMs;
    mPendingMinor = mPendingMinor || peak > mMinorThreshold;
    mPendingMajor = mPendingMajor || peak > mMajorThreshold;
    if (mEventWindowMs >= 200.0) {
        mEventWindowMs = 0.0;
        minor = minor || mPendingMinor;
        major = major || mPendingMajor;
        if (mPendingMajor) {
            mSinceMajorMs = 0.0;
        }
        mPendingMinor = false;
        mPendingMajor = false;
        if (receiver) {
            receiver->OnEvents(minor, major, mMinorThreshold, mMajorThreshold);
        }
    }
}

void MusicAnalyser::UpdateBassCutoff(double blockMs) {
    const auto ringLength = static_cast<std::uint32_t>(mBassMaxima.size());
    const auto window = static_cast<std::uint32_t>(mMedianWindow.size());
    for (std::uint32_t i = 0; i < window; ++i) {
        // The `window` newest entries, oldest first; the write index points at the oldest entry.
        mMedianWindow[i] = mBassMaxima[(mRingIndex + ringLength - window + i) % ringLength];
    }
    mMedianMs += blockMs;
    if (mMedianMs < 100.0) {
        return;
    }
    mMedianMs = 0.0;
    float median = 0.0f;
    if (window > 0) {
        std::sort(mMedianWindow.begin(), mMedianWindow.end());
        median = window % 2 == 1 ? mMedianWindow[window / 2]
                                 : 0.5f * (mMedianWindow[window / 2 - 1] + mMedianWindow[window / 2]);
    }
    const float threshold = mOptions.FFCompressionThreshold;
    if (median > threshold) {
        mBassCutoffTarget = mLastBassMedian > threshold ? mBassCutoffTarget - 1.0f : mBassCutoff - 1.0f;
    } else {
        mBassCutoffTarget = mLastBassMedian > threshold ? mBassCutoff + 1.0f : mBassCutoffTarget + 1.0f;
    }
    // Bounds given in the wrong order still give a range.
    const float lowest = std::min(mOptions.MinFF, mOptions.MaxFF);
    const float highest = std::max(mOptions.MinFF, mOptions.MaxFF);
    mBassCutoffTarget = std::clamp(mBassCutoffTarget, lowest, highest);
    mLastBassMedian = median;
}

void MusicAnalyser::SetUpFilters(IMusicAnalyserDebugger* receiver) {
    // Filters above the Nyquist frequency are unstable: every centre stays below 0.45 × the rate.
    const float highestCentre = kHighestCentreShare * static_cast<float>(mInfo.sampleRate);
    const float bands = static_cast<float>(mBandCount);
    mCentres[0] = std::min(NoteToFrequency(mBassCutoff), highestCentre);
    for (std::uint32_t b = 1; b < mBandCount; ++b) {
        const float note =
            std::round(mBassCutoff + (mOptions.AnchorPitch - mBassCutoff) * static_cast<float>(b) / bands);
        mCentres[b] = std::min(NoteToFrequency(note), highestCentre);
    }
    if (receiver) {
        receiver->OnBandFrequencies(mCentres);
    }
    const float edgeQ = 2.0f * mOptions.LHPFQScaler;
    const float bandQ = 6.0f * mOptions.BPFQScaler;
    mFilters[0]->SetParameters(mInfo.sampleRate, mCentres[0], edgeQ, 0.0f);
    for (std::uint32_t b = 1; b < mBandCount; ++b) {
        if (b == mBandCount - 1 && mBandCount > 2) {
            mFilters[b]->SetParameters(mInfo.sampleRate, mCentres[b], edgeQ, 0.0f);
        } else {
            mFilters[b]->SetParameters(mInfo.sampleRate, mCentres[b], bandQ, mOptions.BPFGain);
        }
    }
}

void MusicAnalyser::MeasureBands(IMusicAnalyserDebugger* receiver) {
    float bassMaximum = 0.0f;
    float bassMinimum = 0.0f;
    mUtil->GetAmplitudeRange(mBandBlocks[0], mN, bassMaximum, bassMinimum);
    const auto ringLength = static_cast<std::uint32_t>(mBassMaxima.size());
    if (ringLength > 0) {
        mBassMaxima[mRingIndex] = bassMaximum;
        mBassMinima[mRingIndex] = bassMinimum;
        mRingIndex = (mRingIndex + 1) % ringLength;
    }
    mBassPeak = bassMaximum;
    const float span = mOptions.ExpansionMax - mParams.ExpansionMin;
    mLevels[0] = std::clamp(span * mBassPeak + mParams.ExpansionMin, 0.0f, 10.0f);
    for (std::uint32_t b = 1; b < mBandCount; ++b) {
        const float bandPeak = mUtil->GetPeakAmplitudeLevelTD(mBandBlocks[b], mN, 0);
        mLevels[b] = std::clamp(span * bandPeak + mParams.ExpansionMin, 0.0f, 10.0f);
    }

    float high = 0.0f;
    for (float value : mBassMaxima) {
        high = std::max(high, value);
    }
    float low = 1.0f;
    for (float value : mBassMinima) {
        low = std::min(low, value);
    }
    if (high - low < 0.1f) {
        high = low + 0.1f;
    }
    // Equal cutoff bounds or presets without bass modulation give no modulation rather than a division by 0.
    const float cutoffSpan = mOptions.MaxFF - mOptions.MinFF;
    float modulation = 0.0f;
    if (cutoffSpan != 0.0f && mParams.MaxBassModLevel != 0.0f) {
        modulation =
            (1.0f - (mBassCutoff - mOptions.MinFF) / cutoffSpan) * (mParams.BassModLevel / mParams.MaxBassModLevel);
        modulation = std::isfinite(modulation) ? std::clamp(modulation, 0.0f, 1.0f) : 0.0f;
    }
    const float lowScale = (mOptions.BassScaleMinBassModMax - mOptions.BassScaleMinBassModMin) * modulation +
                           mOptions.BassScaleMinBassModMin;
    const float highScale = (mOptions.BassScaleMaxBassModMax - mOptions.BassScaleMaxBassModMin) * modulation +
                            mOptions.BassScaleMaxBassModMin;
    const float factor = (highScale - lowScale) * (mBassPeak - low) / (high - low) + lowScale;
    for (std::uint32_t b = 1; b < mBandCount; ++b) {
        mLevels[b] *= factor;
    }
    if (receiver) {
        receiver->OnBandLevels(mLevels, factor);
    }
}

void MusicAnalyser::ArmShuffle(double blockMs, bool minor) {
    if (!mShuffleArmed && !mShuffling && minor) {
        mShuffleArmed = true;
        mShuffleDelayMs = 0.0;
    }
    if (!mShuffleArmed) {
        return;
    }
    mShuffleDelayMs += blockMs;
    if (mShuffleDelayMs < mParams.ShuffleDelay) {
        return;
    }
    mShuffleArmed = false;
    mShuffleDelayMs = 0.0;
    if (mChannelCount > 1) {
        for (std::uint32_t i = mChannelCount - 1; i > 0; --i) {
            std::uniform_int_distribution<std::uint32_t> pick(0, i);
            std::swap(mTargetMapping[i], mTargetMapping[pick(mRandom)]);
        }
    }
    mShuffling = true;
}

MusicAnalyser::Snapshot MusicAnalyser::Read() const {
    std::lock_guard<std::mutex> lock(mMutex);
    Snapshot snapshot;
    snapshot.peakFollower = mPeakFollower;
    snapshot.minorThreshold = mMinorThreshold;
    snapshot.majorThreshold = mMajorThreshold;
    snapshot.bassCutoff = mBassCutoff;
    snapshot.bassCutoffTarget = mBassCutoffTarget;
    snapshot.gainCap = mGainCap;
    snapshot.shuffleProgress = mShuffleProgress;
    snapshot.shuffling = mShuffling;
    snapshot.ringLength = static_cast<std::uint32_t>(mBassMaxima.size());
    snapshot.medianWindow = static_cast<std::uint32_t>(mMedianWindow.size());
    snapshot.centres = mCentres;
    snapshot.levels = mLevels;
    snapshot.smoothedLevels = mSmoothedLevels;
    snapshot.outputs = mOutputs;
    snapshot.currentMapping = mCurrentMapping;
    snapshot.targetMapping = mTargetMapping;
    return snapshot;
}

}  // namespace Audio

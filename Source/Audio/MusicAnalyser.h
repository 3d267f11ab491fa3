#pragma once

#include "Source/Audio/AudioUtil.h"
#include "Source/Audio/IAudioFilter.h"
#include "Source/Audio/IMusicAnalyser.h"

#include "support/threads/Thread.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <random>

namespace Core {
class ICoreAccess;
}

namespace Audio {

// The music analyser: per 512-frame block a peak follower normalises the signal, adaptive thresholds
// detect minor and major events, and the block is split into a bass band below an adaptive cutoff,
// resonator bands up to an anchor note and a high band. The thread "MusicAnalyser" smooths the band
// levels about 30 times a second into channel outputs (with shuffle crossfades). One lock guards it all.
class MusicAnalyser : public IMusicAnalyser {
public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::uint32_t kBlockSize = 512;
    static constexpr const char* kThreadName = "MusicAnalyser";

    // Starts the interpolation thread unless `threaded` is false (then the owner calls Interpolate).
    static std::shared_ptr<MusicAnalyser> Create(const MusicAnalyserOptions& options, Clock clock = {},
                                                 bool threaded = true);
    // The program's form: the core access is not kept.
    static std::shared_ptr<IMusicAnalyser> Create(const std::shared_ptr<Core::ICoreAccess>& access,
                                                  const MusicAnalyserOptions* options);

    MusicAnalyser(const MusicAnalyserOptions& options, Clock clock);
    ~MusicAnalyser() override;

    void SetAudioInfo(const AudioInfo& info, bool force) override;
    void Analyse(const AudioData& buffer, const MusicAnalyserParams& params, std::uint32_t channels, bool& minor,
                 bool& major, std::vector<float>& outputs) override;
    void SetDebugger(std::weak_ptr<IMusicAnalyserDebugger> debugger) override;
    void SetOptions(const MusicAnalyserOptions& options) override;
    void Reset() override;
    std::uint32_t GetBlockSize() const override { return mN; }

    // One smoothing pass at the given loop rate (passes per second); returns its work time in seconds.
    double Interpolate(double loopRate);

    // Read-outs for the debug view and tests; each takes the lock.
    struct Snapshot {
        float peakFollower = 0.0f;
        float minorThreshold = 0.0f;
        float majorThreshold = 0.0f;
        float bassCutoff = 0.0f;
        float bassCutoffTarget = 0.0f;
        float gainCap = 1.0f;
        float shuffleProgress = 0.0f;
        bool shuffling = false;
        std::uint32_t ringLength = 0;
        std::uint32_t medianWindow = 0;
        std::vector<float> centres;
        std::vector<float> levels;
        std::vector<float> smoothedLevels;
        std::vector<float> outputs;
        std::vector<int> currentMapping;
        std::vector<int> targetMapping;
    };
    Snapshot Read() const;
    double LoopRate() const { return mLoopRate.load(); }

private:
    void StartThread();
    void RunLoop();
    void ResizeHistory(std::uint32_t sampleRate);
    void RebuildBands(std::uint32_t channels);
    void AnalyseBlock(double blockMs, float noiseFloor, bool fromInputDevice, bool& minor, bool& major,
                      IMusicAnalyserDebugger* receiver);
    float Normalise(float rawPeak, double blockMs, float noiseFloor, bool fromInputDevice);
    void DetectEvents(float peak, double blockMs, bool& minor, bool& major, IMusicAnalyserDebugger* receiver);
    void UpdateBassCutoff(double blockMs);
    void SetUpFilters(IMusicAnalyserDebugger* receiver);
    void MeasureBands(IMusicAnalyserDebugger* receiver);
    void ArmShuffle(double blockMs, bool minor);
    std::shared_ptr<IMusicAnalyserDebugger> LockDebugger() const;

    Clock mClock;
    AudioInfo mInfo;
    MusicAnalyserOptions mOptions;
    MusicAnalyserParams mParams;
    std::shared_ptr<AudioUtil> mUtil;
    std::uint32_t mN = kBlockSize;
    std::uint32_t mWritePosition = 0;

    std::uint32_t mChannelCount = 0;
    std::uint32_t mBandCount = 0;
    std::vector<std::shared_ptr<IAudioFilter>> mFilters;
    std::vector<std::unique_ptr<float[]>> mBandBlocks;
    std::vector<float> mCentres;
    std::vector<float> mLevels;
    std::vector<float> mSmoothedLevels;
    std::vector<float> mOutputs;
    std::vector<int> mCurrentMapping;
    std::vector<int> mTargetMapping;
    float mShuffleProgress = 0.0f;
    bool mShuffling = false;

    float mPeakFollower = 0.0f;
    float mPeakFollowerStart = 0.0f;
    float mFallRate = 0.0f;
    float mMinorThreshold = 0.0f;
    float mMinorTarget = 0.0f;
    float mMajorThreshold = 0.0f;
    float mMajorTarget = 0.0f;
    double mSinceMajorMs = 0.0;
    bool mPendingMinor = false;
    bool mPendingMajor = false;

    float mBassCutoff = 50.0f;
    float mBassCutoffTarget = 50.0f;
    float mLastBassMedian = 0.0f;
    float mBassPeak = 0.0f;
    std::vector<float> mBassMaxima;
    std::vector<float> mBassMinima;
    std::uint32_t mRingIndex = 0;
    std::vector<float> mMedianWindow;

    float mGainCap = 1.0f;
    std::int64_t mLastAnalyseMs = 0;
    double mQuietMs = 0.0;
    double mDecayDelayMs = 0.0;
    double mEventWindowMs = 200.0;
    double mMedianMs = 100.0;
    double mShuffleDelayMs = 0.0;
    bool mShuffleArmed = false;
    std::mt19937 mRandom;

    // Copies for the debugger's channel report, made under the lock and sent outside it.
    std::vector<int> mReportCurrent;
    std::vector<int> mReportTarget;
    std::vector<float> mReportSmoothed;
    std::vector<float> mReportOutputs;

    mutable std::mutex mMutex;
    mutable std::mutex mDebuggerMutex;
    std::weak_ptr<IMusicAnalyserDebugger> mDebugger;
    std::atomic<bool> mStop{false};
    std::atomic<double> mLoopRate{30.0};
    std::unique_ptr<support::Thread> mThread;
};

}  // namespace Audio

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
    std::uint32_t GetBlockSize() const override { return n; }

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
    double LoopRate() const { return loopRate.load(); }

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

    Clock clock;
    AudioInfo info;
    MusicAnalyserOptions options;
    MusicAnalyserParams params;
    std::shared_ptr<AudioUtil> util;
    std::uint32_t n = kBlockSize;
    std::uint32_t writePosition = 0;

    std::uint32_t channelCount = 0;
    std::uint32_t bandCount = 0;
    std::vector<std::shared_ptr<IAudioFilter>> filters;
    std::vector<std::unique_ptr<float[]>> bandBlocks;
    std::vector<float> centres;
    std::vector<float> levels;
    std::vector<float> smoothedLevels;
    std::vector<float> outputs;
    std::vector<int> currentMapping;
    std::vector<int> targetMapping;
    float shuffleProgress = 0.0f;
    bool shuffling = false;

    float peakFollower = 0.0f;
    float peakFollowerStart = 0.0f;
    float fallRate = 0.0f;
    float minorThreshold = 0.0f;
    float minorTarget = 0.0f;
    float majorThreshold = 0.0f;
    float majorTarget = 0.0f;
    double sinceMajorMs = 0.0;
    bool pendingMinor = false;
    bool pendingMajor = false;

    float bassCutoff = 50.0f;
    float bassCutoffTarget = 50.0f;
    float lastBassMedian = 0.0f;
    float bassPeak = 0.0f;
    std::vector<float> bassMaxima;
    std::vector<float> bassMinima;
    std::uint32_t ringIndex = 0;
    std::vector<float> medianWindow;

    float gainCap = 1.0f;
    std::int64_t lastAnalyseMs = 0;
    double quietMs = 0.0;
    double decayDelayMs = 0.0;
    double eventWindowMs = 200.0;
    double medianMs = 100.0;
    double shuffleDelayMs = 0.0;
    bool shuffleArmed = false;
    std::mt19937 random;

    // Copies for the debugger's channel report, made under the lock and sent outside it.
    std::vector<int> reportCurrent;
    std::vector<int> reportTarget;
    std::vector<float> reportSmoothed;
    std::vector<float> reportOutputs;

    mutable std::mutex mutex;
    mutable std::mutex debuggerMutex;
    std::weak_ptr<IMusicAnalyserDebugger> debugger;
    std::atomic<bool> stop{false};
    std::atomic<double> loopRate{30.0};
    std::unique_ptr<support::Thread> thread;
};

}  // namespace Audio

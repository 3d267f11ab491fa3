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
    : clock(newClock ? std::move(newClock) : Clock(&Util::GetMonotonicTimeMs)),
      options(newOptions),
      util(AudioUtil::Create(kBlockSize)),
      random(std::random_device{}()) {}

MusicAnalyser::~MusicAnalyser() {
    stop = true;
    thread.reset();
}

void MusicAnalyser::StartThread() {
    thread = std::make_unique<support::Thread>(kThreadName, [this] { RunLoop(); });
}

void MusicAnalyser::RunLoop() {
    while (!stop) {
        const auto start = std::chrono::steady_clock::now();
        const double work = Interpolate(loopRate.load());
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
            loopRate = 1.0 / passSeconds;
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
        std::lock_guard<std::mutex> lock(mutex);
        const float k = static_cast<float>(kTickRate / (rate > 0.0 ? rate : kTickRate));

        peakFollower -= (1.0f - Weight(fallRate, k)) * peakFollowerStart;
        peakFollower = std::clamp(peakFollower, 0.0f, std::max(gainCap, 0.0f));

        const float cutoffAlpha = lastBassMedian > options.FFCompressionThreshold ? options.FFCompressionAlphaDown
                                                                                  : options.FFCompressionAlphaUp;
        MoveTowards(bassCutoff, bassCutoffTarget, Weight(cutoffAlpha, k));

        const float minorAlpha =
            minorTarget < minorThreshold ? options.MinorEventThresholdAlphaDown : options.MinorEventThresholdAlphaUp;
        MoveTowards(minorThreshold, minorTarget, Weight(minorAlpha, k));

        float majorAlpha = options.MajorEventThresholdAlphaDown;
        if (majorTarget >= majorThreshold) {
            const double reduction = options.MajorEventThresholdAlphaUpReductionTime;
            const double share = reduction > 0.0 ? sinceMajorMs / reduction : 1.0;
            majorAlpha = static_cast<float>(options.MajorEventThresholdAlphaUpScaleMin +
                                            (static_cast<double>(options.MajorEventThresholdAlphaUpScaleMax) -
                                             options.MajorEventThresholdAlphaUpScaleMin) *
                                                share);
        }
        MoveTowards(majorThreshold, majorTarget, Weight(majorAlpha, k));

        for (std::uint32_t b = 0; b < bandCount; ++b) {
            const float alpha = smoothedLevels[b] < levels[b] ? params.ChannelAlphaUp : params.ChannelAlphaDown;
            MoveTowards(smoothedLevels[b], levels[b], Weight(alpha, k));
        }

        if (shuffling) {
            const float weight = Weight(params.ChannelShuffleAlpha, k);
            shuffleProgress = weight * shuffleProgress + (1.0f - weight);
            if (shuffleProgress >= 0.99f) {
                shuffleProgress = 0.0f;
                shuffling = false;
                currentMapping = targetMapping;
            }
        }

        for (std::uint32_t i = 0; i < channelCount; ++i) {
            outputs[i] = (1.0f - shuffleProgress) * smoothedLevels[currentMapping[i] + 1] +
                         shuffleProgress * smoothedLevels[targetMapping[i] + 1];
        }

        if (LockDebugger() && !outputs.empty()) {
            reportCurrent.assign(currentMapping.begin(), currentMapping.end());
            reportTarget.assign(targetMapping.begin(), targetMapping.end());
            reportSmoothed.assign(smoothedLevels.begin(), smoothedLevels.end());
            reportOutputs.assign(outputs.begin(), outputs.end());
            reportPeak = peakFollower;
            reportProgress = shuffleProgress;
            reportChannels = bandCount > 0 ? bandCount - 1 : 0;
            report = true;
        }
    }
    const double work = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        std::lock_guard<std::mutex> lock(mutex);
        sinceMajorMs = std::min(sinceMajorMs + work * 1000.0,
                                static_cast<double>(options.MajorEventThresholdAlphaUpReductionTime));
    }
    if (report) {
        if (auto receiver = LockDebugger()) {
            receiver->OnChannelOutput(reportChannels, reportCurrent, reportTarget, reportSmoothed, reportOutputs,
                                      reportPeak, reportProgress, work);
        }
    }
    return work;
}

std::shared_ptr<IMusicAnalyserDebugger> MusicAnalyser::LockDebugger() const {
    std::lock_guard<std::mutex> lock(debuggerMutex);
    return debugger.lock();
}

void MusicAnalyser::SetDebugger(std::weak_ptr<IMusicAnalyserDebugger> newDebugger) {
    std::lock_guard<std::mutex> lock(debuggerMutex);
    debugger = std::move(newDebugger);
}

void MusicAnalyser::ResizeHistory(std::uint32_t sampleRate) {
    const auto ringLength = static_cast<std::uint32_t>(static_cast<double>(sampleRate) * 2.5 / n);
    // The median window reads the ring; a history setting longer than the ring is cut to the ring.
    const std::uint32_t window = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(options.LPFPeakValueHistorySize) * sampleRate / n, ringLength);
    bassMaxima.assign(ringLength, 0.0f);
    bassMinima.assign(ringLength, 0.0f);
    medianWindow.assign(window, 0.0f);
    ringIndex = 0;
}

void MusicAnalyser::SetAudioInfo(const AudioInfo& newInfo, bool force) {
    const bool same = newInfo.bitsPerSample == info.bitsPerSample && newInfo.sampleRate == info.sampleRate &&
                      newInfo.channels == info.channels && newInfo.format == info.format;
    if (same && !force) {
        std::fill(bassMaxima.begin(), bassMaxima.end(), 0.0f);
        std::fill(bassMinima.begin(), bassMinima.end(), 0.0f);
        std::fill(medianWindow.begin(), medianWindow.end(), 0.0f);
    } else {
        ResizeHistory(newInfo.sampleRate);
    }
    info = newInfo;
    if (auto receiver = LockDebugger()) {
        receiver->OnAnalyserSettings(options.MinFF, options.MaxFF, options.AnchorPitch, info.bufferDurationMs);
    }
}

void MusicAnalyser::SetOptions(const MusicAnalyserOptions& newOptions) {
    std::lock_guard<std::mutex> lock(mutex);
    options = newOptions;
    SetAudioInfo(info, true);
}

void MusicAnalyser::Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    if (bandCount != 0) {
        RebuildBands(channelCount);
    }
}

void MusicAnalyser::RebuildBands(std::uint32_t channels) {
    channelCount = channels;
    bandCount = channels + 1;
    filters.clear();
    bandBlocks.clear();
    for (std::uint32_t b = 0; b < bandCount; ++b) {
        if (b == 0) {
            filters.push_back(std::make_shared<BiQuadFilter>(BiQuadFilter::Type::LowPass));
        } else if (b == bandCount - 1 && bandCount > 2) {
            filters.push_back(std::make_shared<BiQuadFilter>(BiQuadFilter::Type::HighPass));
        } else {
            filters.push_back(std::make_shared<ResonFilter>());
        }
        bandBlocks.push_back(std::make_unique<float[]>(n));
    }
    centres.assign(bandCount, 0.0f);
    levels.assign(bandCount, 0.0f);
    smoothedLevels.assign(bandCount, 0.0f);
    outputs.assign(channels, 0.0f);
    currentMapping.resize(channels);
    std::iota(currentMapping.begin(), currentMapping.end(), 0);
    targetMapping = currentMapping;
    shuffleProgress = 0.0f;
    shuffling = false;
    reportCurrent.reserve(channels);
    reportTarget.reserve(channels);
    reportSmoothed.reserve(bandCount);
    reportOutputs.reserve(channels);
}

void MusicAnalyser::Analyse(const AudioData& buffer, const MusicAnalyserParams& newParams, std::uint32_t channels,
                            bool& minor, bool& major, std::vector<float>& callerOutputs) {
    const std::int64_t now = clock();
    // An out-of-order clock reading counts as no time passed.
    const double dt = now >= lastAnalyseMs ? static_cast<double>(now - lastAnalyseMs) : 0.0;
    lastAnalyseMs = now;
    const std::uint32_t blocks = buffer.frames >= n ? buffer.frames / n : 1;
    minor = false;
    major = false;

    std::lock_guard<std::mutex> lock(mutex);
    params = newParams;
    gainCap = buffer.gain;
    if (bandCount != channels + 1) {
        RebuildBands(channels);
    }
    if (dt > 1000.0) {
        peakFollower = 0.0f;
        peakFollowerStart = 0.0f;
        sinceMajorMs = 0.0;
    }
    const auto receiver = LockDebugger();
    std::uint32_t offset = 0;
    while (true) {
        const int copied = util->CopyAudioData(buffer, offset, writePosition, bandBlocks[0], info, false);
        if (copied < 0) {
            break;
        }
        offset += static_cast<std::uint32_t>(copied);
        if (writePosition < n) {
            break;
        }
        AnalyseBlock(dt / blocks, buffer.noiseFloor, buffer.fromInputDevice, minor, major, receiver.get());
        writePosition = 0;
        if (offset >= buffer.frames) {
            break;
        }
    }
    const std::size_t count = std::min<std::size_t>(channelCount, callerOutputs.size());
    std::copy_n(outputs.begin(), count, callerOutputs.begin());
}

void MusicAnalyser::AnalyseBlock(double blockMs, float noiseFloor, bool fromInputDevice, bool& minor, bool& major,
                                 IMusicAnalyserDebugger* receiver) {
    if (info.sampleRate == 0) {
        // No format yet: filters cannot be designed without a sample rate.
        return;
    }
    const float rawPeak = util->GetPeakAmplitudeLevelTD(bandBlocks[0], n, 0);
    const float peak = Normalise(rawPeak, blockMs, noiseFloor, fromInputDevice);
    for (std::uint32_t b = 1; b < bandCount; ++b) {
        std::copy_n(bandBlocks[0].get(), n, bandBlocks[b].get());
    }
    if (receiver) {
        receiver->OnPeakLevel(rawPeak, peak);
    }
    DetectEvents(peak, blockMs, minor, major, receiver);
    UpdateBassCutoff(blockMs);
    SetUpFilters(receiver);
    for (std::uint32_t b = 0; b < bandCount; ++b) {
        filters[b]->Process(bandBlocks[b], n);
    }
    MeasureBands(receiver);
    if (receiver) {
        receiver->OnBandSignals(bandBlocks, n);
    }
    ArmShuffle(blockMs, minor);
}

float MusicAnalyser::Normalise(float rawPeak, double blockMs, float noiseFloor, bool fromInputDevice) {
    const float k = fromInputDevice ? 3.0f : 1.25f;
    const float m0 = fromInputDevice ? 1.0f : 2.0f;
    float peak = rawPeak;
    if (peak <= noiseFloor) {
        if (quietMs >= 1000.0) {
            peakFollower = 0.0f;
            peakFollowerStart = 0.0f;
            peak = 0.0f;
        }
        quietMs += blockMs;
    } else {
        quietMs = blockMs;
    }
    if (peak > peakFollower) {
        peakFollower = (peakFollower == 0.0f || peak > 1.5f * peakFollower) ? k * peak : peak;
        peakFollowerStart = peakFollower;
    }

    float fall = 0.0f;
    if (peakFollower > noiseFloor) {
        const float r = peak / peakFollower;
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
            fall = decayDelayMs >= delayMs ? value : 0.0f;
            decayDelayMs += blockMs;
        } else {
            decayDelayMs = 0.0;
        }
    } else {
        decayDelayMs = 0.0;
    }
    fallRate = fall * options.VolumeNormalizationAlphaDown;

    float gain = 1.0f;
    if (peakFollower > noiseFloor) {
        gain = 1.0f / peakFollower;
    } else if (fromInputDevice) {
        gain = 0.0f;
    }
    float* block = bandBlocks[0].get();
    for (std::uint32_t i = 0; i < n; ++i) {
        block[i] *= gain;
    }
    return peak * gain;
}

void MusicAnalyser::DetectEvents(float peak, double blockMs, bool& minor, bool& major,
                                 IMusicAnalyserDebugger* receiver) {
    minorTarget = ((options.MinorEventThresholdScaleMax - options.MinorEventThresholdScaleMin) * minorThreshold +
                   options.MinorEventThresholdScaleMin) *
                  peak;
    majorTarget = ((options.MajorEventThresholdScaleMax - options.MajorEventThresholdScaleMin) * majorThreshold +
                   options.MajorEventThresholdScaleMin) *
                  peak;
    eventWindowMs += blockMs;
    pendingMinor = pendingMinor || peak > minorThreshold;
    pendingMajor = pendingMajor || peak > majorThreshold;
    if (eventWindowMs >= 200.0) {
        eventWindowMs = 0.0;
        minor = minor || pendingMinor;
        major = major || pendingMajor;
        if (pendingMajor) {
            sinceMajorMs = 0.0;
        }
        pendingMinor = false;
        pendingMajor = false;
        if (receiver) {
            receiver->OnEvents(minor, major, minorThreshold, majorThreshold);
        }
    }
}

void MusicAnalyser::UpdateBassCutoff(double blockMs) {
    const auto ringLength = static_cast<std::uint32_t>(bassMaxima.size());
    const auto window = static_cast<std::uint32_t>(medianWindow.size());
    for (std::uint32_t i = 0; i < window; ++i) {
        // The `window` newest entries, oldest first; the write index points at the oldest entry.
        medianWindow[i] = bassMaxima[(ringIndex + ringLength - window + i) % ringLength];
    }
    medianMs += blockMs;
    if (medianMs < 100.0) {
        return;
    }
    medianMs = 0.0;
    float median = 0.0f;
    if (window > 0) {
        std::sort(medianWindow.begin(), medianWindow.end());
        median = window % 2 == 1 ? medianWindow[window / 2]
                                 : 0.5f * (medianWindow[window / 2 - 1] + medianWindow[window / 2]);
    }
    const float threshold = options.FFCompressionThreshold;
    if (median > threshold) {
        bassCutoffTarget = lastBassMedian > threshold ? bassCutoffTarget - 1.0f : bassCutoff - 1.0f;
    } else {
        bassCutoffTarget = lastBassMedian > threshold ? bassCutoff + 1.0f : bassCutoffTarget + 1.0f;
    }
    // Bounds given in the wrong order still give a range.
    const float lowest = std::min(options.MinFF, options.MaxFF);
    const float highest = std::max(options.MinFF, options.MaxFF);
    bassCutoffTarget = std::clamp(bassCutoffTarget, lowest, highest);
    lastBassMedian = median;
}

void MusicAnalyser::SetUpFilters(IMusicAnalyserDebugger* receiver) {
    // Filters above the Nyquist frequency are unstable: every centre stays below 0.45 × the rate.
    const float highestCentre = kHighestCentreShare * static_cast<float>(info.sampleRate);
    const float bands = static_cast<float>(bandCount);
    centres[0] = std::min(NoteToFrequency(bassCutoff), highestCentre);
    for (std::uint32_t b = 1; b < bandCount; ++b) {
        const float note = std::round(bassCutoff + (options.AnchorPitch - bassCutoff) * static_cast<float>(b) / bands);
        centres[b] = std::min(NoteToFrequency(note), highestCentre);
    }
    if (receiver) {
        receiver->OnBandFrequencies(centres);
    }
    const float edgeQ = 2.0f * options.LHPFQScaler;
    const float bandQ = 6.0f * options.BPFQScaler;
    filters[0]->SetParameters(info.sampleRate, centres[0], edgeQ, 0.0f);
    for (std::uint32_t b = 1; b < bandCount; ++b) {
        if (b == bandCount - 1 && bandCount > 2) {
            filters[b]->SetParameters(info.sampleRate, centres[b], edgeQ, 0.0f);
        } else {
            filters[b]->SetParameters(info.sampleRate, centres[b], bandQ, options.BPFGain);
        }
    }
}

void MusicAnalyser::MeasureBands(IMusicAnalyserDebugger* receiver) {
    float bassMaximum = 0.0f;
    float bassMinimum = 0.0f;
    util->GetAmplitudeRange(bandBlocks[0], n, bassMaximum, bassMinimum);
    const auto ringLength = static_cast<std::uint32_t>(bassMaxima.size());
    if (ringLength > 0) {
        bassMaxima[ringIndex] = bassMaximum;
        bassMinima[ringIndex] = bassMinimum;
        ringIndex = (ringIndex + 1) % ringLength;
    }
    bassPeak = bassMaximum;
    const float span = options.ExpansionMax - params.ExpansionMin;
    levels[0] = std::clamp(span * bassPeak + params.ExpansionMin, 0.0f, 10.0f);
    for (std::uint32_t b = 1; b < bandCount; ++b) {
        const float bandPeak = util->GetPeakAmplitudeLevelTD(bandBlocks[b], n, 0);
        levels[b] = std::clamp(span * bandPeak + params.ExpansionMin, 0.0f, 10.0f);
    }

    float high = 0.0f;
    for (float value : bassMaxima) {
        high = std::max(high, value);
    }
    float low = 1.0f;
    for (float value : bassMinima) {
        low = std::min(low, value);
    }
    if (high - low < 0.1f) {
        high = low + 0.1f;
    }
    // Equal cutoff bounds or presets without bass modulation give no modulation rather than a division by 0.
    const float cutoffSpan = options.MaxFF - options.MinFF;
    float modulation = 0.0f;
    if (cutoffSpan != 0.0f && params.MaxBassModLevel != 0.0f) {
        modulation =
            (1.0f - (bassCutoff - options.MinFF) / cutoffSpan) * (params.BassModLevel / params.MaxBassModLevel);
        modulation = std::isfinite(modulation) ? std::clamp(modulation, 0.0f, 1.0f) : 0.0f;
    }
    const float lowScale =
        (options.BassScaleMinBassModMax - options.BassScaleMinBassModMin) * modulation + options.BassScaleMinBassModMin;
    const float highScale =
        (options.BassScaleMaxBassModMax - options.BassScaleMaxBassModMin) * modulation + options.BassScaleMaxBassModMin;
    const float factor = (highScale - lowScale) * (bassPeak - low) / (high - low) + lowScale;
    for (std::uint32_t b = 1; b < bandCount; ++b) {
        levels[b] *= factor;
    }
    if (receiver) {
        receiver->OnBandLevels(levels, factor);
    }
}

void MusicAnalyser::ArmShuffle(double blockMs, bool minor) {
    if (!shuffleArmed && !shuffling && minor) {
        shuffleArmed = true;
        shuffleDelayMs = 0.0;
    }
    if (!shuffleArmed) {
        return;
    }
    shuffleDelayMs += blockMs;
    if (shuffleDelayMs < params.ShuffleDelay) {
        return;
    }
    shuffleArmed = false;
    shuffleDelayMs = 0.0;
    if (channelCount > 1) {
        for (std::uint32_t i = channelCount - 1; i > 0; --i) {
            std::uniform_int_distribution<std::uint32_t> pick(0, i);
            std::swap(targetMapping[i], targetMapping[pick(random)]);
        }
    }
    shuffling = true;
}

MusicAnalyser::Snapshot MusicAnalyser::Read() const {
    std::lock_guard<std::mutex> lock(mutex);
    Snapshot snapshot;
    snapshot.peakFollower = peakFollower;
    snapshot.minorThreshold = minorThreshold;
    snapshot.majorThreshold = majorThreshold;
    snapshot.bassCutoff = bassCutoff;
    snapshot.bassCutoffTarget = bassCutoffTarget;
    snapshot.gainCap = gainCap;
    snapshot.shuffleProgress = shuffleProgress;
    snapshot.shuffling = shuffling;
    snapshot.ringLength = static_cast<std::uint32_t>(bassMaxima.size());
    snapshot.medianWindow = static_cast<std::uint32_t>(medianWindow.size());
    snapshot.centres = centres;
    snapshot.levels = levels;
    snapshot.smoothedLevels = smoothedLevels;
    snapshot.outputs = outputs;
    snapshot.currentMapping = currentMapping;
    snapshot.targetMapping = targetMapping;
    return snapshot;
}

}  // namespace Audio

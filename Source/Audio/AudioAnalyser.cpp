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

AudioAnalyser::AudioAnalyser(Clock clock) : clock(clock ? std::move(clock) : Clock(&Util::GetMonotonicTimeMs)) {
    Init();
}

void AudioAnalyser::Init() {
    n = kBlockSize;
    util = AudioUtil::Create(n);
    firstChannel = std::make_unique<float[]>(n);
    secondChannel = std::make_unique<float[]>(n);
    mix = std::make_unique<float[]>(n);
    energy = std::make_unique<float[]>(n);
    previousEnergy = std::make_unique<float[]>(n);
}

void AudioAnalyser::SetAudioInfo(const AudioInfo& newInfo) {
    info = newInfo;
    vocalRemover.Setup(info.sampleRate, 120.0f, 9000.0f, n);
    channelLevels.resize(info.channels, 0.0f);
}

void AudioAnalyser::SetDebugger(std::weak_ptr<IAudioAnalyserDebugger> newDebugger) {
    std::lock_guard<std::mutex> lock(debuggerMutex);
    debugger = std::move(newDebugger);
}

std::shared_ptr<IAudioAnalyserDebugger> AudioAnalyser::LockDebugger() {
    std::lock_guard<std::mutex> lock(debuggerMutex);
    return debugger.lock();
}

void AudioAnalyser::CopyLevels(std::vector<float>& levels) const {
    const std::size_t count = std::min(levels.size(), channelLevels.size());
    std::copy_n(channelLevels.begin(), count, levels.begin());
}

void AudioAnalyser::Analyse(const AudioData& buffer, const AudioAnalyserOptions& options, std::vector<float>& levels,
                            float fluxThreshold) {
    if (!levelsFilled) {
        std::fill(channelLevels.begin(), channelLevels.end(), options.lowLevel);
        levelsFilled = true;
    }
    CopyLevels(levels);
    std::uint32_t offset = 0;
    while (true) {
        float firstLevel = 0.0f;
        float secondLevel = 0.0f;
        float difference = 0.0f;
        const int copied = util->CopyChannels(buffer, offset, writePosition, firstChannel, secondChannel, firstLevel,
                                              secondLevel, difference, info);
        ++pieces;
        if (copied < 0) {
            return;
        }
        const float share = static_cast<float>(copied) / static_cast<float>(n);
        leftLoudness += firstLevel * share;
        rightLoudness += secondLevel * share;
        offset += static_cast<std::uint32_t>(copied);
        if (writePosition < n) {
            return;
        }
        leftLoudness /= static_cast<float>(pieces);
        rightLoudness /= static_cast<float>(pieces);
        AnalyseBlock(options, fluxThreshold, difference);
        writePosition = 0;
        pieces = 0;
        leftLoudness = 0.0f;
        rightLoudness = 0.0f;
        if (offset >= buffer.frames) {
            break;
        }
    }
    CopyLevels(levels);
}

void AudioAnalyser::ResetAnalysis() {
    ultimateEnergy = 0.0f;
    decayTarget = 0.0f;
    silenceMs = 0;
    preheatMs = 0;
    channelDifference = 0.0f;
    std::memset(energy.get(), 0, sizeof(float) * n);
    std::memset(previousEnergy.get(), 0, sizeof(float) * n);
    writePosition = 0;
    Log("Haven't got audio since 1 second, so reset...\n");
}

void AudioAnalyser::AnalyseBlock(const AudioAnalyserOptions& options, float fluxThreshold, float difference) {
    const auto now = static_cast<std::uint64_t>(clock());
    // An out-of-order clock reading counts as no time passed rather than as a huge gap.
    std::uint64_t dt = now >= lastBlockMs ? now - lastBlockMs : 0;
    lastBlockMs = now;
    if (dt > options.noAudioResetMs) {
        ResetAnalysis();
        dt = 0;
    }

    if (preheatMs <= kPreheatMs - 1 && decayTarget > kMinimumTarget) {
        channelDifference += difference;
        if (preheatMs + dt > kPreheatMs) {
            decayTarget = std::max(kMinimumTarget, ultimateEnergy * options.decayTargetFactor);
            preheatMs = kPreheatMs;
        } else {
            preheatMs += dt;
        }
    }

    const float* source = firstChannel.get();
    if (options.vocalRemoval && std::fabs(channelDifference) > kSameSignalDifference && info.channels >= 2) {
        vocalRemover.Process(firstChannel, secondChannel, mix, n);
        source = mix.get();
    }

    float blockEnergy = 0.0f;
    float flux = 0.0f;
    for (std::uint32_t i = 0; i < n; ++i) {
        const float e = source[i] * source[i];
        energy[i] = e;
        blockEnergy += e;
        flux += e - previousEnergy[i];
    }
    std::swap(energy, previousEnergy);
    if (blockEnergy < kFloorValue) {
        blockEnergy = 0.0f;
    }
    if (flux < kFloorValue) {
        flux = 0.0f;
    }

    if (blockEnergy < kSilenceEnergy) {
        silenceMs += dt;
        if (silenceMs >= options.silenceDurationMs) {
            ultimateEnergy = std::max(kMinimumTarget, options.silenceDecay * ultimateEnergy);
            decayTarget = ultimateEnergy;
            silenceMs = 0;
            Log("Silence for 3 sec, decay ultimate energy %f\n", ultimateEnergy);
        }
    } else {
        silenceMs = 0;
    }

    decayTimerMs += dt;
    ultimateEnergy = options.smoothingAlpha * ultimateEnergy + (1.0f - options.smoothingAlpha) * decayTarget;
    if (decayTimerMs > kTargetDecayMs) {
        decayTarget = std::max(kMinimumTarget, decayTarget * 0.75f);
        decayTimerMs = 0;
    }

    float level = options.lowLevel;
    if (preheatMs >= kPreheatMs && flux > ultimateEnergy * fluxThreshold) {
        level = options.highLevel;
        decayTimerMs = 0;
    }
    if (flux > ultimateEnergy) {
        ultimateEnergy = flux;
        decayTarget = std::max(kMinimumTarget, options.decayTargetFactor * flux);
        decayTimerMs = 0;
    }

    if (auto receiver = LockDebugger()) {
        receiver->OnEnergyData(flux, ultimateEnergy, decayTarget, fluxThreshold * ultimateEnergy, leftLoudness,
                               rightLoudness, preheatMs, kPreheatMs,
                               std::fabs(channelDifference) <= kSameSignalDifference);
    }
    SetLevels(level, options.localisation);
}

void AudioAnalyser::SetLevels(float level, bool localise) {
    if (channelLevels.empty()) {
        return;
    }
    if (channelLevels.size() >= 2 && info.channels >= 2) {
        if (localise) {
            const bool leftLouder = leftLoudness > rightLoudness;
            const float louder = leftLouder ? leftLoudness : rightLoudness;
            const float quieter = leftLouder ? rightLoudness : leftLoudness;
            const float scaled = (leftLoudness == 0.0f || louder == 0.0f) ? 0.0f : level * (quieter / louder);
            channelLevels[0] = leftLouder ? level : scaled;
            channelLevels[1] = leftLouder ? scaled : level;
        } else {
            channelLevels[0] = level;
            channelLevels[1] = level;
        }
    } else {
        channelLevels[0] = level;
    }
}

}  // namespace Audio

#include "Source/Light/Sync/GraphicsLightSynchronizer.h"

#include "Source/Audio/IAudioAnalyser.h"
#include "Source/Graphics/IMultiBitmapAnalyzer.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Sync/GraphicsSyncSettings.h"
#include "Source/Light/Sync/MixerLock.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/ConstantAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qir {
namespace {

constexpr const char* kOverrunWarning =
    "%u Warning, graphics interpolation loop is taking more than %fms to run: %fms\n";

// Writes the colour into the effect's constant animations in place, so that a pass allocates
// nothing once the effect has its first colour. The caller holds the mixer lock.
void WriteColour(qirstream::AreaEffect& effect, const AreaDelayLine::Rgb& rgb) {
    auto* red = dynamic_cast<qirstream::ConstantAnimation*>(effect.GetR().get());
    auto* green = dynamic_cast<qirstream::ConstantAnimation*>(effect.GetG().get());
    auto* blue = dynamic_cast<qirstream::ConstantAnimation*>(effect.GetB().get());
    if (red == nullptr || green == nullptr || blue == nullptr) {
        effect.SetFixedColor(qirstream::Color(rgb[0], rgb[1], rgb[2], 1.0));
        return;
    }
    red->SetValue(rgb[0]);
    green->SetValue(rgb[1]);
    blue->SetValue(rgb[2]);
}

void EnableAll(const GraphicsLightSynchronizer::CaptureArea& option) {
    for (const auto& effect : option.effects) {
        effect->areaEffect->Enable();
    }
}

bool WithinThreshold(const Graphics::AreaColor& now, const Graphics::AreaColor& before, float threshold) {
    return std::fabs(now.r - before.r) <= threshold && std::fabs(now.g - before.g) <= threshold &&
           std::fabs(now.b - before.b) <= threshold;
}

}  // namespace

bool GraphicsLightSynchronizer::DisableAll(const CaptureArea& option) {
    bool anyEnabled = false;
    for (const auto& effect : option.effects) {
        anyEnabled = anyEnabled || effect->areaEffect->IsEnabled();
        effect->areaEffect->Disable();
    }
    return anyEnabled;
}

std::uint32_t GraphicsLightSynchronizer::FindCaptureOption(const std::string& name) const {
    const auto screens = mScreenCount.load();
    for (std::size_t i = 0; i < mCaptureOptions.size(); ++i) {
        if (mCaptureOptions[i].name == name && mCaptureOptions[i].screenCount == screens) {
            return static_cast<std::uint32_t>(i);
        }
    }
    for (std::size_t i = 0; i < mCaptureOptions.size(); ++i) {
        if (mCaptureOptions[i].name == name && mCaptureOptions[i].screenCount <= screens) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return 0;
}

GraphicsLightSynchronizer::CaptureArea* GraphicsLightSynchronizer::CurrentOptionLocked() {
    const auto mode = mModeSettings.find(mCurrentMode);
    if (mode == mModeSettings.end() || mode->second.captureOptionIndex >= mCaptureOptions.size()) {
        return nullptr;
    }
    return &mCaptureOptions[mode->second.captureOptionIndex];
}

void GraphicsLightSynchronizer::Start() {
    if (!mStopped.load()) {
        return;
    }
    if (mInterpolationThread.joinable()) {
        std::terminate();
    }
    mStopped = false;
    mAnalysisStatistics.ZeroCounters("GLS");
    if (mDebugRecord.On() && mInitialised) {
        mDebugRecord.Restart();
    }
    mInterpolationThread = std::thread([this] { Interpolate(); });
}

void GraphicsLightSynchronizer::Stop() {
    if (mStopped.exchange(true)) {
        return;
    }
    if (mInterpolationThread.joinable()) {
        mInterpolationThread.join();
    }
    if (mDebugRecord.On() && mInitialised) {
        mDebugRecord.Write();
    }
}

unsigned GraphicsLightSynchronizer::GetCaptureOptionCount() {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    return static_cast<unsigned>(mCaptureOptions.size());
}

void GraphicsLightSynchronizer::SetCaptureOption(const std::string& optionName, const std::string& modeName) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    SetCaptureOptionLocked(optionName, modeName);
}

void GraphicsLightSynchronizer::SetCaptureOptionLocked(const std::string& optionName, const std::string& modeName) {
    MixerLock mixer(mLightApi->GetStream());
    const std::uint32_t index = FindCaptureOption(optionName);
    const auto mode = mModeSettings.find(modeName);
    if (mode != mModeSettings.end() && index != mode->second.captureOptionIndex) {
        const std::uint32_t previous = mode->second.captureOptionIndex;
        if (previous >= mCaptureOptions.size() || mCaptureOptions[previous].effects.empty()) {
            mode->second.captureOptionIndex = index;
        } else {
            const bool anyEnabled = DisableAll(mCaptureOptions[previous]);
            mode->second.captureOptionIndex = index;
            if (anyEnabled && index < mCaptureOptions.size()) {
                EnableAll(mCaptureOptions[index]);
            }
        }
        ++mGeneration;
    }
    if (mBitmapAnalyser) {
        mBitmapAnalyser->MarkDirty();
    }
}

void GraphicsLightSynchronizer::SetScreenCount(int count) {
    if (mScreenCount.exchange(count) == count) {
        return;
    }
    std::lock_guard<std::mutex> targets(mTargetsLock);
    if (const CaptureArea* option = CurrentOptionLocked()) {
        const std::string name = option->name;
        SetCaptureOptionLocked(name, mCurrentMode);
    }
}

unsigned GraphicsLightSynchronizer::GetAreaCount() {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    const CaptureArea* option = CurrentOptionLocked();
    return option == nullptr ? 0u : static_cast<unsigned>(option->effects.size());
}

void GraphicsLightSynchronizer::SetAnalyserParameter(int, float) {}

void GraphicsLightSynchronizer::SetMode(const std::string& modeName) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    SetModeLocked(modeName);
}

void GraphicsLightSynchronizer::SetModeLocked(const std::string& modeName) {
    if (modeName == mCurrentMode || mModeSettings.count(modeName) == 0) {
        return;
    }
    MixerLock mixer(mLightApi->GetStream());
    bool anyEnabled = false;
    if (const CaptureArea* option = CurrentOptionLocked()) {
        anyEnabled = DisableAll(*option);
    }
    mCurrentMode = modeName;
    if (anyEnabled) {
        if (const CaptureArea* option = CurrentOptionLocked()) {
            EnableAll(*option);
        }
    }
    mCurrentPreset = mSettings->DefaultPreset(modeName);
    ++mGeneration;
    if (mBitmapAnalyser) {
        mBitmapAnalyser->MarkDirty();
    }
}

unsigned GraphicsLightSynchronizer::GetPreset() {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    return mCurrentPreset;
}

void GraphicsLightSynchronizer::SetPreset(unsigned preset) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    if (preset >= mSettings->PresetCount(mCurrentMode)) {
        Util::Log("Error trying to set an invalid preset: %u\n", preset);
        return;
    }
    if (preset != mCurrentPreset) {
        mCurrentPreset = preset;
        mSettings->SetDefaultPreset(mCurrentMode, preset);
        ++mPresetGeneration;
    }
}

bool GraphicsLightSynchronizer::GetWithAudio() {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    const auto mode = mModeSettings.find(mCurrentMode);
    return mode != mModeSettings.end() && mode->second.withAudio;
}

void GraphicsLightSynchronizer::SetWithAudio(bool withAudio) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    const auto mode = mModeSettings.find(mCurrentMode);
    if (mode != mModeSettings.end() && mode->second.withAudio != withAudio) {
        mode->second.withAudio = withAudio;
        mSettings->SetWithAudio(mCurrentMode, withAudio);
    }
}

void GraphicsLightSynchronizer::GetAreaColor(unsigned area, double& r, double& g, double& b) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    r = g = b = 0.0;
    const CaptureArea* option = CurrentOptionLocked();
    if (option == nullptr || option->effects.empty()) {
        return;
    }
    const auto& effect = area < option->effects.size() ? option->effects[area] : option->effects[0];
    const auto& next = effect->delayLine.Next();
    r = next[0];
    g = next[1];
    b = next[2];
}

void GraphicsLightSynchronizer::SetTrimeanSamples(unsigned count) {
    if (mBitmapAnalyser) {
        mBitmapAnalyser->SetMaxSamples(static_cast<int>(std::max(count, 1u)));
    }
}

void GraphicsLightSynchronizer::SetUseOpenCL(bool) {}

bool GraphicsLightSynchronizer::GetUseOpenCL() {
    return false;
}

double GraphicsLightSynchronizer::GetAverageFps() {
    return mAnalysisStatistics.AverageFps();
}

float GraphicsLightSynchronizer::GetSlowdownRatio() {
    return mAnalysisStatistics.SlowdownRatio();
}

void GraphicsLightSynchronizer::SetSyncDelay(int delay) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    mSyncDelay = delay;
    if (CaptureArea* option = CurrentOptionLocked()) {
        const std::int32_t capacity = AreaDelayLine::CapacityFor(delay, mLoopRate);
        for (const auto& effect : option->effects) {
            effect->delayLine.Resize(capacity);
        }
    }
    ++mGeneration;
    mSettings->SetSyncDelay(static_cast<unsigned>(std::max(delay, 0)));
}

void GraphicsLightSynchronizer::SetBackgroundLighting(bool on, const std::string& modeName) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    const auto mode = mModeSettings.find(modeName);
    if (mode != mModeSettings.end() && mode->second.backgroundLighting != on) {
        mode->second.backgroundLighting = on;
        mSettings->SetBackgroundLighting(modeName, on);
    }
}

bool GraphicsLightSynchronizer::GetBackgroundLighting(const std::string& modeName) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    const auto mode = mModeSettings.find(modeName);
    return mode != mModeSettings.end() && mode->second.backgroundLighting;
}

void GraphicsLightSynchronizer::SetSmoothingSuspended(bool suspended) {
    std::lock_guard<std::mutex> targets(mTargetsLock);
    mSmoothing = !suspended;
}

void GraphicsLightSynchronizer::SetAudioDebugger(std::weak_ptr<Audio::IAudioAnalyserDebugger> debugger) {
    mAudioDebugger = debugger;
    if (mAudioAnalyser) {
        mAudioAnalyser->SetDebugger(debugger);
    }
}

void GraphicsLightSynchronizer::GetAnalysedAreas(std::vector<Graphics::AnalyzedArea>& areas,
                                                 std::vector<std::vector<Graphics::AnalyzedArea>>& displayAreas) {
    {
        std::lock_guard<std::mutex> targets(mTargetsLock);
        const CaptureArea* option = CurrentOptionLocked();
        areas = option == nullptr ? std::vector<Graphics::AnalyzedArea>{} : option->areas;
    }
    if (mBitmapAnalyser) {
        mBitmapAnalyser->GetDisplayAreas(displayAreas);
    }
}

void GraphicsLightSynchronizer::OnCaptureData(const ScreenCapture::FrameSet& frames) {
    if (!mBitmapAnalyser || mStopped.load()) {
        return;
    }
    mAnalysisStatistics.BeginPass();
    std::uint32_t optionIndex = 0;
    Graphics::TrimeanOptions trimeanOptions;
    float threshold = 0.0f;
    float audioMin = 0.0f;
    float audioMax = 1.0f;
    {
        std::lock_guard<std::mutex> targets(mTargetsLock);
        const auto mode = mModeSettings.find(mCurrentMode);
        if (mode == mModeSettings.end() || mode->second.captureOptionIndex >= mCaptureOptions.size()) {
            return;
        }
        optionIndex = mode->second.captureOptionIndex;
        mAnalysisCopy = mCaptureOptions[optionIndex].areas;
        trimeanOptions = mode->second.trimeanOptions;
        threshold = static_cast<float>(mode->second.presets[mCurrentPreset % 4].changeThreshold) / 255.0f;
        audioMin = mode->second.audioMinBrightness;
        audioMax = mode->second.audioMaxBrightness;
    }

    mBitmapAnalyser->Analyze(frames, mAnalysisCopy, trimeanOptions);
    for (auto& area : mAnalysisCopy) {
        if (WithinThreshold(area.trimeanColor, area.previousTrimeanColor, threshold) ||
            WithinThreshold(area.meanColor, area.previousMeanColor, threshold)) {
            area.trimeanColor = area.previousTrimeanColor;
            area.meanColor = area.previousMeanColor;
        }
    }
    if (auto debugger = mAudioDebugger.lock()) {
        debugger->OnAnalysedArea(mAnalysisCopy, audioMin, audioMax);
    }
    {
        std::lock_guard<std::mutex> targets(mTargetsLock);
        auto& areas = mCaptureOptions[optionIndex].areas;
        if (areas.size() == mAnalysisCopy.size()) {
            std::swap(areas, mAnalysisCopy);
        }
    }
    mAnalysisStatistics.EndPass();
}

void GraphicsLightSynchronizer::OnAudioInfo(const Audio::AudioInfo& info) {
    float minimum = 0.0f;
    {
        std::lock_guard<std::mutex> targets(mTargetsLock);
        const auto mode = mModeSettings.find(mCurrentMode);
        if (mode != mModeSettings.end()) {
            minimum = mode->second.audioMinBrightness;
        }
    }
    std::lock_guard<std::mutex> audio(mAudioLock);
    if (mAudioAnalyser) {
        mAudioAnalyser->SetAudioInfo(info);
    }
    mAudioLevels.assign(info.channels, minimum);
    mPreviousAudioLevels.assign(info.channels, minimum);
}

void GraphicsLightSynchronizer::OnAudioData(const Audio::AudioData& data) {
    if (mStopped.load() || !mAudioAnalyser) {
        return;
    }
    Audio::AudioAnalyserOptions options;
    float fluxThreshold = 0.0f;
    {
        std::lock_guard<std::mutex> targets(mTargetsLock);
        const auto mode = mModeSettings.find(mCurrentMode);
        if (mode == mModeSettings.end() || !mode->second.withAudio) {
            return;
        }
        options = mode->second.audioOptions;
        fluxThreshold = mode->second.audioFluxThreshold;
    }
    std::size_t channels = 0;
    {
        std::lock_guard<std::mutex> audio(mAudioLock);
        channels = mAudioLevels.size();
    }
    if (channels == 0) {
        return;
    }
    std::vector<float> values(channels, 0.0f);
    mAudioAnalyser->Analyse(data, options, values, fluxThreshold);
    std::lock_guard<std::mutex> audio(mAudioLock);
    for (std::size_t i = 0; i < std::min(values.size(), mAudioLevels.size()); ++i) {
        const float x = values[i];
        const float level = x > mPreviousAudioLevels[i] ? x : 0.1f * x + 0.9f * mAudioLevels[i];
        mAudioLevels[i] = level;
        mPreviousAudioLevels[i] = level;
    }
}

void GraphicsLightSynchronizer::OnAudioDataError(AudioCapture::CaptureError) {}

void GraphicsLightSynchronizer::Interpolate() {
    Util::SetThreadName(nullptr, "GLSInterpolation");
    PacedLoop::Pass pass;
    pass.run = [this](float rate) {
        RunInterpolationPass(rate);
        return true;
    };
    pass.warnOfOverruns = [this](std::uint32_t overruns, double periodMs, double elapsedMs) {
        WarnOfOverruns(overruns, periodMs, elapsedMs);
    };
    mLoop->Run(mStopped, pass);
}

void GraphicsLightSynchronizer::SetLoopClock(PacedLoop::Clock clock) {
    if (mStopped.load()) {
        mLoop = std::make_unique<PacedLoop>(mLoopRate, std::move(clock));
    }
}

std::uint32_t GraphicsLightSynchronizer::GetOverrunCount() const {
    return mLoop->OverrunCount();
}

// The warning is written by the executor's worker: writing the log opens and closes its file under
// a lock that every thread's logging takes, and the thread that streams must not wait for that.
void GraphicsLightSynchronizer::WarnOfOverruns(std::uint32_t overruns, double periodMs, double elapsedMs) {
    const auto executor = mExecutor.lock();
    if (!executor) {
        Util::Log(kOverrunWarning, overruns, periodMs, elapsedMs);
        return;
    }
    executor->QueueAsyncTask(
        [overruns, periodMs, elapsedMs] { Util::Log(kOverrunWarning, overruns, periodMs, elapsedMs); });
}

void GraphicsLightSynchronizer::RunInterpolationPass(float loopRate) {
    if (mLightApi->GetCurrentAreaIndex() >= 0) {
        mPreviousBrightness = mBrightness.load();
        mBrightness = mLightApi->GetSelectedAreaBrightness();
    }
    {
        std::lock_guard<std::mutex> audio(mAudioLock);
        mWork.audioLevels.assign(mAudioLevels.begin(), mAudioLevels.end());
    }

    // Copy what this pass needs; the colours are computed without any lock.
    if (CopyPassInputs(loopRate) == PassInputs::noMode) {
        return;
    }
    AreaPassSettings& settings = mWork.settings;
    settings.brightness = mBrightness.load();
    settings.darkLimit = mDarkTables.DarkLimit(settings.brightness);
    settings.blackThreshold = mBlackThreshold;
    settings.darknessThreshold = mDarknessThreshold;

    if (mWork.copied && mWork.optionIndex < mAreaStates.size()) {
        auto& states = mAreaStates[mWork.optionIndex];
        mWork.colours.resize(mWork.areaCount);
        for (std::size_t i = 0; i < mWork.areaCount && i < states.size(); ++i) {
            float r, g, b;
            ComputeAreaColor(mWork.targets[i], mWork.rects[i], mWork.audioLevels, settings, mDarkTables, states[i], r,
                             g, b);
            mWork.colours[i] = {r, g, b};
        }
        ApplyOutputs(mWork.generation);
    }

    if (auto stream = mLightApi->GetStream()) {
        stream->RenderSingleFrame();
    }
}

// The targets lock is shared with the capture and the GUI threads, and a thread that holds it
// can be put off its CPU for a long while on a busy machine. The loop sends the stream, so it
// does not wait: while the lock is taken it goes on with the targets and settings it copied last
// time (the targets change only with the next capture), and a later pass copies fresh ones.
GraphicsLightSynchronizer::PassInputs GraphicsLightSynchronizer::CopyPassInputs(float loopRate) {
    std::unique_lock<std::mutex> targets(mTargetsLock, std::try_to_lock);
    if (!targets.owns_lock()) {
        if (mWork.copied) {
            return PassInputs::kept;
        }
        targets.lock();
    }
    const auto mode = mModeSettings.find(mCurrentMode);
    if (mode == mModeSettings.end()) {
        return PassInputs::noMode;
    }
    const ModeSettings& m = mode->second;
    mWork.optionIndex = m.captureOptionIndex;
    mWork.areaCount = 0;
    if (mWork.optionIndex < mCaptureOptions.size()) {
        const auto& areas = mCaptureOptions[mWork.optionIndex].areas;
        mWork.areaCount = areas.size();
        mWork.targets.resize(mWork.areaCount);
        mWork.rects.resize(mWork.areaCount);
        for (std::size_t i = 0; i < mWork.areaCount; ++i) {
            mWork.targets[i] = areas[i].trimeanColor;
            mWork.rects[i] = areas[i].rect;
        }
    }
    AreaPassSettings& settings = mWork.settings;
    settings.rateScale = 30.0f / loopRate;
    settings.smoothing = mSmoothing;
    const Preset& preset = m.presets[mCurrentPreset % m.presets.size()];
    settings.alphaL = mSmoothing ? ScaleAlphaToRate(preset.alphaL, settings.rateScale) : 1.0f;
    settings.alphaAB = mSmoothing ? ScaleAlphaToRate(preset.alphaAB, settings.rateScale) : 1.0f;
    settings.backgroundLighting = m.backgroundLighting;
    settings.gamutCorrection = m.gamutCorrection;
    settings.withAudio = m.withAudio;
    settings.audioLocalization = m.audioLocalization;
    settings.audioMinBrightness = m.audioMinBrightness;
    settings.audioMaxBrightness = m.audioMaxBrightness;
    mWork.generation = mGeneration;
    if (mPresetGeneration != mLoopPresetGeneration) {
        mLoopPresetGeneration = mPresetGeneration;
        for (auto& option : mAreaStates) {
            for (auto& state : option) {
                state.darkFrames = 0;
            }
        }
    }
    mWork.copied = true;
    return PassInputs::copied;
}

// Feeds the pass's colours through the delay lines into the effects, unless the areas changed
// while the colours were computed. Targets lock first, then the mixer lock. While another thread
// holds the targets lock the colours of this pass are dropped rather than waited for: the effects
// keep their colours one more frame and the next pass brings new ones.
void GraphicsLightSynchronizer::ApplyOutputs(std::uint64_t generation) {
    std::unique_lock<std::mutex> targets(mTargetsLock, std::try_to_lock);
    if (!targets.owns_lock() || generation != mGeneration) {
        return;
    }
    CaptureArea* option = CurrentOptionLocked();
    if (option == nullptr) {
        return;
    }
    const std::size_t count = std::min(option->effects.size(), mWork.colours.size());
    MixerLock mixer(mLightApi->GetStream());
    for (std::size_t i = 0; i < count; ++i) {
        auto& effect = *option->effects[i];
        AreaDelayLine::Rgb out;
        if (!effect.delayLine.Push(mWork.colours[i], out)) {
            continue;
        }
        WriteColour(*effect.areaEffect, out);
        if (mDebugRecord.On()) {
            mDebugRecord.Append(i, mWork.colours[i][0], mWork.colours[i][1], mWork.colours[i][2]);
        }
        if (!effect.areaEffect->IsEnabled()) {
            effect.areaEffect->Enable();
        }
    }
}

}  // namespace Qir

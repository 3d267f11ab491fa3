// The synchroniser's construction: its settings, capture areas and modes read from the
// configuration, its effects added to the stream (and to every new stream), its analysers made and
// its sinks registered with the capturers; and its end. Apart from the synchroniser's passes, so
// that a change to those rebuilds only them.
#include "Source/Light/Sync/GraphicsLightSynchronizer.h"

#include "Source/Audio/AudioAnalyser.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Graphics/MultiBitmapAnalyzer.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Sync/GraphicsSyncSettings.h"
#include "Source/Light/Sync/MixerLock.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "qirstream/effects/AreaEffect.h"

#include <algorithm>

namespace Qir {

GraphicsLightSynchronizer::GraphicsLightSynchronizer() {
    mAnalysisStatistics.Reset(1.0 / 48.0);
    mDarkTables = DarkColorTables::Build(3, 20, 0.005f, 0.01f, 0.01f, 0.03f);
}

std::shared_ptr<GraphicsLightSynchronizer> GraphicsLightSynchronizer::Create(
    const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    std::shared_ptr<GraphicsLightSynchronizer> synchronizer(new GraphicsLightSynchronizer());
    synchronizer->Init(coreAccess);
    return synchronizer;
}

GraphicsLightSynchronizer::~GraphicsLightSynchronizer() {
    Stop();
    std::lock_guard<std::mutex> targets(mTargetsLock);
    if (CaptureArea* option = CurrentOptionLocked()) {
        MixerLock mixer(mLightApi ? mLightApi->GetStream() : nullptr);
        DisableAll(*option);
    }
}

void GraphicsLightSynchronizer::Init(const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    mCoreHandler = coreAccess->GetCoreHandler();
    mExecutor = coreAccess->GetExecutor();
    mLightApi = coreAccess->GetQirAPI();
    mSettings = std::make_unique<GraphicsSyncSettings>(coreAccess->GetConfiguration());

    mDebugRecord.SetFile(mSettings->DebugFile());
    mLoopRate = mSettings->LoopRate();
    mBlackThreshold = mSettings->BlackThreshold();
    mSyncDelay = mSettings->SyncDelay();
    mDarknessThreshold = mSettings->DarknessThreshold();
    mLoop = std::make_unique<PacedLoop>(mLoopRate, PacedLoop::Clock::Steady());

    std::weak_ptr<GraphicsLightSynchronizer> weakSelf = weak_from_this();
    mLightApi->AddStreamListener([weakSelf](const std::shared_ptr<qirstream::QirStream>& stream) {
        if (auto self = weakSelf.lock()) {
            std::lock_guard<std::mutex> targets(self->mTargetsLock);
            self->AddEffectsTo(stream);
        }
    });
    {
        std::lock_guard<std::mutex> targets(mTargetsLock);
        BuildCaptureAreas(mLightApi->GetStream());
        mModeSettings[GraphicsSyncSettings::kVideo] = ReadModeSettings(GraphicsSyncSettings::kVideo);
        mModeSettings[GraphicsSyncSettings::kGames] = ReadModeSettings(GraphicsSyncSettings::kGames);
        SetModeLocked(mSettings->DefaultMode());
        if (mModeSettings.count(mCurrentMode) == 0) {
            SetModeLocked(mModeSettings.begin()->first);
        }
        mAreaStates.resize(mCaptureOptions.size());
        for (std::size_t i = 0; i < mCaptureOptions.size(); ++i) {
            mAreaStates[i].resize(mCaptureOptions[i].areas.size());
        }
    }

    mBitmapAnalyser = Graphics::MultiBitmapAnalyzer::Create(coreAccess);
    mAudioAnalyser = Audio::AudioAnalyser::Create(coreAccess);
    if (auto capturer = coreAccess->GetScreenCapturer()) {
        capturer->AddSink(shared_from_this());
    }
    if (auto capturer = coreAccess->GetAudioCapturer()) {
        capturer->AddSink(std::weak_ptr<AudioCapture::IAudioCaptureSink>(shared_from_this()));
    }
    mDarkTables = mSettings->DarkTables();
    mAnalysisStatistics.Reset(1.0 / (static_cast<double>(mLoopRate) * 0.8));
    mInitialised = true;
}

void GraphicsLightSynchronizer::BuildCaptureAreas(const std::shared_ptr<qirstream::QirStream>& stream) {
    mCaptureOptions = mSettings->CaptureAreas(AreaDelayLine::CapacityFor(mSyncDelay, mLoopRate));
    AddEffectsTo(stream);
}

// Each effect is added under the mixer lock: the mixer's effect list is read by every render.
void GraphicsLightSynchronizer::AddEffectsTo(const std::shared_ptr<qirstream::QirStream>& stream) {
    if (!stream) {
        return;
    }
    for (const auto& option : mCaptureOptions) {
        for (const auto& effect : option.effects) {
            MixerLock mixer(stream);
            stream->AddEffect(effect->areaEffect);
        }
    }
}

GraphicsLightSynchronizer::ModeSettings GraphicsLightSynchronizer::ReadModeSettings(const std::string& modeName) const {
    std::string captureOption;
    ModeSettings settings = mSettings->Mode(modeName, captureOption);
    settings.captureOptionIndex =
        std::min<std::uint32_t>(FindCaptureOption(captureOption), mSettings->CaptureOptionCount());
    return settings;
}

}  // namespace Qir

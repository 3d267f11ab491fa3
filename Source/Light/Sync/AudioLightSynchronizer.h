#pragma once

#include "Source/Audio/IMusicAnalyser.h"
#include "Source/AudioCapture/IAudioCaptureSink.h"
#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Light/Sync/ColorConversion.h"
#include "Source/Light/Sync/IAudioLightSynchronizer.h"
#include "Source/Light/Sync/IMusicConfig.h"
#include "Source/Light/Sync/MusicColorPicks.h"
#include "Source/Light/Sync/PacedLoop.h"
#include "Source/Light/Sync/SyncLoopStatistics.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Core {
class ICoreAccess;
class ICoreHandler;
namespace Config {
class ICoreConfigProvider;
class MusicConfig;
}  // namespace Config
}  // namespace Core

namespace qirstream {
class Group;
class ManualEffect;
class QirStream;
}  // namespace qirstream

namespace Qir {

class IQirAPI;

// Audio mode: captured audio is cut into blocks for the music analyser, which gives one level per
// light channel and minor and major musical events; the events pick the channels' target colours
// from the selected palette. The thread "ALSInpterpolation" moves each channel's colour towards its
// target in Lab, scales it by the channel's level, writes one colour per light into one manual
// effect per light and renders one frame.
class AudioLightSynchronizer : public IAudioLightSynchronizer,
                               public IMusicConfig,
                               public AudioCapture::IAudioCaptureSink,
                               public std::enable_shared_from_this<AudioLightSynchronizer> {
public:
    using Palette = std::vector<Graphics::Color>;

    struct ChannelRecord {
        float level = 0.1f;
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float unused = 0.0f;
        bool flag = true;
    };

    // The five palettes every installation has, 30 colours each.
    static const std::vector<Palette>& BuiltInPalettes();

    // The program's synchroniser; the light API must have been initialised. A music analyser may be
    // handed in (tests); otherwise the program's is made.
    static std::shared_ptr<AudioLightSynchronizer> Create(
        const std::shared_ptr<Core::ICoreAccess>& coreAccess,
        std::shared_ptr<Audio::IMusicAnalyser> musicAnalyser = nullptr);
    ~AudioLightSynchronizer() override;

    void Start() override;
    void Stop() override;
    void SetPreset(unsigned preset) override;
    void GetChannelColor(int channel, double& r, double& g, double& b) override;
    unsigned GetPalette() override;
    void SetPalette(unsigned palette) override;
    double GetAverageFps() override;
    float GetSlowdownRatio() override;
    std::shared_ptr<IMusicConfig> GetMusicConfig() override;
    void SetMusicDebugger(std::weak_ptr<Audio::IMusicAnalyserDebugger> debugger) override;

    void ReloadMusicSettings() override;
    void ReloadPalettes() override;

    void OnAudioInfo(const Audio::AudioInfo& info) override;
    void OnAudioData(const Audio::AudioData& data) override;
    void OnAudioDataError(AudioCapture::CaptureError error) override;

    // Copies for tests and the debug view.
    std::vector<Palette> GetPalettes();
    std::array<MusicColorPicks::Range, 4> GetRanges();
    std::vector<LabColor> GetTargetColors();
    std::vector<ChannelRecord> GetChannelRecords();
    std::size_t GetLightEffectCount();
    // One pass of the loop without its pacing; false when there was no selected area to drive.
    bool RunInterpolationPass(float loopRate);
    // The clock the loop paces itself by (tests run it on their own); only while stopped.
    void SetLoopClock(PacedLoop::Clock clock);

private:
    AudioLightSynchronizer() = default;
    void Init(const std::shared_ptr<Core::ICoreAccess>& coreAccess, std::shared_ptr<Audio::IMusicAnalyser> analyser);
    Core::Config::MusicConfig& MusicSection();
    void ReadPresetOptions(bool withLargestBassMod);
    void ReadAnalyserOptions();
    bool CreateLightEffectsLocked();
    std::shared_ptr<qirstream::Group> SelectedGroup(const std::shared_ptr<qirstream::QirStream>& stream) const;
    void Interpolate();
    void DisableLightEffects();

    std::shared_ptr<Audio::IMusicAnalyser> mMusicAnalyser;
    std::shared_ptr<IQirAPI> mLightApi;
    std::weak_ptr<Core::ICoreHandler> mCoreHandler;
    std::shared_ptr<Core::Config::ICoreConfigProvider> mConfiguration;
    std::thread mInterpolationThread;

    std::mutex mStateLock;
    std::mutex mEffectLock;
    std::atomic<bool> mStopped{true};
    std::vector<std::shared_ptr<qirstream::ManualEffect>> mLightEffects;
    std::vector<Palette> mPalettes;
    std::uint32_t mSelectedPalette = 0;
    MusicColorPicks mPicks;
    std::vector<LabColor> mCurrentColors;
    std::vector<LabColor> mTargetColors;
    std::vector<ChannelRecord> mRecords;
    std::atomic<float> mBrightness{1.0f};
    // The loop's clock; also times the audio blocks, which the loop compares with it.
    PacedLoop::Clock mLoopClock = PacedLoop::Clock::Steady();
    PacedLoop::TimePoint mLastBlockTime = std::chrono::steady_clock::now();
    float mLoopRate = 30.0f;
    std::unique_ptr<PacedLoop> mLoop;
    SyncLoopStatistics mLoopStatistics;
    std::atomic<std::uint32_t> mBytesPerFrame{0};
    std::atomic<std::uint32_t> mSampleRate{0};
    Audio::MusicAnalyserOptions mAnalyserOptions;
    // "MaxChannelCount", read with the analyser options so the capture queue never reads the file.
    std::atomic<std::uint32_t> mMaxChannelCount{0};
    Audio::MusicAnalyserParams mPresetOptions;
    std::weak_ptr<Audio::IMusicAnalyserDebugger> mMusicDebugger;

    // Audio capture queue only: audio waiting to fill a block.
    std::vector<std::uint8_t> mPending;
    std::size_t mPendingLength = 0;
    std::size_t mReadPosition = 0;
    std::vector<float> mBlockLevels;

    // Loop thread only: what a pass works on, kept between passes so that a pass allocates nothing.
    struct PassWork {
        std::vector<LabColor> current;
        std::vector<LabColor> targets;
        std::vector<ChannelRecord> records;
        std::vector<std::shared_ptr<qirstream::ManualEffect>> effects;
    } mWork;
};

}  // namespace Qir

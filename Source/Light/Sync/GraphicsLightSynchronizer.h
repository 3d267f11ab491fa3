#pragma once

#include "Source/Audio/IAudioAnalyser.h"
#include "Source/AudioCapture/IAudioCaptureSink.h"
#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Light/Sync/GraphicsAreaColorPipeline.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"
#include "Source/Light/Sync/PacedLoop.h"
#include "Source/Light/Sync/SyncLoopStatistics.h"
#include "Source/Light/Sync/TrimeanDebugRecord.h"
#include "Source/ScreenCapture/IMultiScreenCaptureSink.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Core {
class ICoreAccess;
class ICoreHandler;
}  // namespace Core

namespace Graphics {
class IMultiBitmapAnalyzer;
}

namespace Util {
class Executor;
}

namespace qirstream {
class AreaEffect;
class QirStream;
}  // namespace qirstream

namespace Qir {

class GraphicsSyncSettings;
class IQirAPI;

// Video and Games modes: every capture area of the current capture option is analysed into a
// target colour; the thread "GLSInterpolation" moves each area's light colour towards its target,
// delays it by the sync delay, writes it into the area's streaming effect and renders one frame.
class GraphicsLightSynchronizer : public IGraphicsLightSynchronizer,
                                  public ScreenCapture::IMultiScreenCaptureSink,
                                  public AudioCapture::IAudioCaptureSink,
                                  public std::enable_shared_from_this<GraphicsLightSynchronizer> {
public:
    struct CaptureArea {
        struct Effect {
            std::shared_ptr<qirstream::AreaEffect> areaEffect;
            AreaDelayLine delayLine;
        };
        std::string name;
        std::vector<Graphics::AnalyzedArea> areas;
        std::int32_t type = 0;
        std::int32_t screenCount = 0;
        std::vector<std::shared_ptr<Effect>> effects;
    };

    struct Preset {
        float alphaAB = 0.0f;
        float alphaL = 0.0f;
        std::uint8_t changeThreshold = 0;
    };

    struct ModeSettings {
        bool withAudio = false;
        std::array<Preset, 4> presets{};
        Graphics::TrimeanOptions trimeanOptions;
        Audio::AudioAnalyserOptions audioOptions;
        float audioMinBrightness = 0.0f;
        float audioMaxBrightness = 1.0f;
        bool audioLocalization = false;
        bool backgroundLighting = false;
        std::int32_t gamutCorrection = 0;
        std::uint32_t captureOptionIndex = 0;
        float audioFluxThreshold = 0.0f;
    };

    // The program's synchroniser; the light API must have been initialised.
    static std::shared_ptr<GraphicsLightSynchronizer> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess);
    ~GraphicsLightSynchronizer() override;

    void Start() override;
    void Stop() override;
    unsigned GetCaptureOptionCount() override;
    void SetCaptureOption(const std::string& optionName, const std::string& modeName) override;
    void SetScreenCount(int count) override;
    unsigned GetAreaCount() override;
    void SetAnalyserParameter(int parameter, float value) override;
    void SetMode(const std::string& modeName) override;
    unsigned GetPreset() override;
    void SetPreset(unsigned preset) override;
    bool GetWithAudio() override;
    void SetWithAudio(bool withAudio) override;
    void GetAreaColor(unsigned area, double& r, double& g, double& b) override;
    void SetTrimeanSamples(unsigned count) override;
    void SetUseOpenCL(bool use) override;
    bool GetUseOpenCL() override;
    double GetAverageFps() override;
    float GetSlowdownRatio() override;
    void SetSyncDelay(int delay) override;
    void SetBackgroundLighting(bool on, const std::string& modeName) override;
    bool GetBackgroundLighting(const std::string& modeName) override;
    void SetSmoothingSuspended(bool suspended) override;
    void SetAudioDebugger(std::weak_ptr<Audio::IAudioAnalyserDebugger> debugger) override;
    void GetAnalysedAreas(std::vector<Graphics::AnalyzedArea>& areas,
                          std::vector<std::vector<Graphics::AnalyzedArea>>& displayAreas) override;

    void OnCaptureData(const ScreenCapture::FrameSet& frames) override;
    void OnAudioInfo(const Audio::AudioInfo& info) override;
    void OnAudioData(const Audio::AudioData& data) override;
    void OnAudioDataError(AudioCapture::CaptureError error) override;

    // One pass of the loop without its pacing: colours every area and renders one frame. The loop
    // thread calls it; benchmarks call it while the synchroniser is stopped.
    void RunInterpolationPass(float loopRate);
    // How many passes overran the loop period since the last warning.
    std::uint32_t GetOverrunCount() const;
    // The clock the loop paces itself by (tests run it on their own); only while stopped.
    void SetLoopClock(PacedLoop::Clock clock);

private:
    GraphicsLightSynchronizer();
    void Init(const std::shared_ptr<Core::ICoreAccess>& coreAccess);
    void BuildCaptureAreas(const std::shared_ptr<qirstream::QirStream>& stream);
    void AddEffectsTo(const std::shared_ptr<qirstream::QirStream>& stream);
    std::uint32_t FindCaptureOption(const std::string& name) const;
    ModeSettings ReadModeSettings(const std::string& modeName) const;
    void SetModeLocked(const std::string& modeName);
    void SetCaptureOptionLocked(const std::string& optionName, const std::string& modeName);
    CaptureArea* CurrentOptionLocked();
    // Turns the option's effects off; whether one was on.
    static bool DisableAll(const CaptureArea& option);
    enum class PassInputs { copied, kept, noMode };
    PassInputs CopyPassInputs(float loopRate);
    void Interpolate();
    void WarnOfOverruns(std::uint32_t overruns, double periodMs, double elapsedMs);
    void ApplyOutputs(std::uint64_t generation);

    // What one loop pass works on, reused from pass to pass so that a pass allocates nothing.
    struct PassWork {
        // The inputs copied under the targets lock, kept for the passes that find it taken.
        bool copied = false;
        AreaPassSettings settings;
        std::uint64_t generation = 0;
        std::uint32_t optionIndex = 0;
        std::size_t areaCount = 0;
        std::vector<float> audioLevels;
        std::vector<Graphics::AreaColor> targets;
        std::vector<Graphics::AreaRect> rects;
        std::vector<AreaDelayLine::Rgb> colours;
        std::vector<AreaDelayLine::Rgb> outputs;
        std::vector<char> hasOutput;
    };

    std::weak_ptr<Core::ICoreHandler> mCoreHandler;
    std::weak_ptr<Util::Executor> mExecutor;
    std::shared_ptr<Graphics::IMultiBitmapAnalyzer> mBitmapAnalyser;
    std::shared_ptr<IQirAPI> mLightApi;
    std::unique_ptr<GraphicsSyncSettings> mSettings;
    std::shared_ptr<Audio::IAudioAnalyser> mAudioAnalyser;

    mutable std::mutex mTargetsLock;
    std::vector<CaptureArea> mCaptureOptions;
    std::map<std::string, ModeSettings> mModeSettings;
    std::string mCurrentMode;
    std::uint32_t mCurrentPreset = 0;
    bool mSmoothing = true;
    std::int32_t mSyncDelay = 0;
    // Bumped whenever the areas the loop drives change (mode, option, preset, sync delay), so a
    // pass computed for earlier areas is dropped and the dark counters restart after a new preset.
    std::uint64_t mGeneration = 0;
    std::uint64_t mPresetGeneration = 0;

    std::mutex mAudioLock;
    std::vector<float> mAudioLevels;
    std::vector<float> mPreviousAudioLevels;

    std::atomic<bool> mStopped{true};
    std::atomic<float> mBrightness{1.0f};
    float mPreviousBrightness = 1.0f;
    double mBlackThreshold = 0.0;
    std::atomic<int> mScreenCount{1};
    float mLoopRate = 60.0f;
    bool mInitialised = false;
    std::thread mInterpolationThread;
    DarkColorTables mDarkTables;
    std::uint32_t mDarknessThreshold = 25;

    // Loop thread only: smoothing state per option and area, and the scratch of a pass.
    std::vector<std::vector<AreaSmoothing>> mAreaStates;
    std::uint64_t mLoopPresetGeneration = 0;
    PassWork mWork;

    std::unique_ptr<PacedLoop> mLoop;
    SyncLoopStatistics mAnalysisStatistics;

    // Capture thread only.
    std::vector<Graphics::AnalyzedArea> mAnalysisCopy;

    std::weak_ptr<Audio::IAudioAnalyserDebugger> mAudioDebugger;
    TrimeanDebugRecord mDebugRecord;
};

}  // namespace Qir

#pragma once

#include "Source/ScreenCapture/IMultiScreenCaptureSink.h"
#include "Source/Tracker/AIDebugImage.h"
#include "Source/Tracker/AIModelSettings.h"
#include "Source/Tracker/AIResult.h"
#include "support/json/JSONNode.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Core {
class ICoreAccess;
}
namespace Corvane::Config {
class Configuration;
}
namespace qirstream {
class Effect;
class LightScript;
}  // namespace qirstream

namespace Corvane {

class IAIEffect;
class IAppControl;
class IInference;
class ModelInputBitmap;

// Watches the captured screen for game events: a sink of the multi-screen capturer that runs the
// detector on frames and hands every finished result to the AI effect. The capture callback never
// waits for the detector: at most one inference runs at a time (on a thread of its own), frames
// that arrive meanwhile are dropped whole, and inferences start at most "DetectFPS" times a
// second. Initialisation (reading and deciphering the model, loading it) runs on the executor's
// worker thread. Always owned through a shared pointer.
class AIContentTracker : public ScreenCapture::IMultiScreenCaptureSink,
                         public std::enable_shared_from_this<AIContentTracker> {
public:
    using EngineFactory = std::function<std::shared_ptr<IInference>()>;
    // The time that paces the inferences.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using EffectFactory = std::function<std::shared_ptr<IAIEffect>()>;

    struct MappedEntry {
        std::shared_ptr<qirstream::Effect> effect;
        std::shared_ptr<qirstream::LightScript> lightScript;
        int priority = 0;
    };

    // The engine factory defaults to the OpenCV engine; the effect factory may be empty (no effect).
    static std::shared_ptr<AIContentTracker> Create(std::shared_ptr<Core::ICoreAccess> coreAccess,
                                                    std::shared_ptr<Config::Configuration> configuration,
                                                    AIModelSettings modelSettings, EngineFactory engineFactory = {},
                                                    EffectFactory effectFactory = {});
    ~AIContentTracker() override;

    // Requests initialisation on the adapter (GUI thread); ignored while initialised or busy.
    void PreInit(unsigned adapter);
    // Stops: waits for initialisation and for a running inference, leaves the capturer.
    void Deinit(bool fromDestructor = false);
    void OnCaptureData(const ScreenCapture::FrameSet& frames) override;

    // Paces the inferences by `clock` instead of the steady clock (a test's clock that it moves
    // itself). Set before the first capture.
    void SetClock(Clock clock) { this->mClock = std::move(clock); }
    void SetEnabled(bool enabled);
    // The effect's intensity from now on, also for an effect made by a later initialisation (which
    // otherwise takes "EffectIntensity").
    void SetEffectIntensity(int32_t intensity);
    bool IsEnabled() const { return mEnabled; }
    bool IsInitialised() const { return mInitialised; }
    std::shared_ptr<IAIEffect> GetEffect() const;
    std::shared_ptr<IInference> GetEngine() const { return mEngine; }
    unsigned GetCurrentAdapter() const;
    unsigned GetDefaultAdapter() const;
    std::string GetModelPath() const;

    // (Re)loads the class mapping from ":/AIModels/mapping.json".
    void InitMapping();
    // The mapping from the given text (the resource's content).
    void InitMappingFromText(const std::string& text);
    const support::JSONNode& GetMapping() const { return mMapping; }
    const std::map<std::string, MappedEntry>& GetMappedEffects() const { return mMappedEffects; }
    const std::map<std::string, MappedEntry>& GetMappedLightScripts() const { return mMappedLightScripts; }
    // Names and thresholds from the mapping, for display (never seen by the effect).
    void FillLabels(AIResult& result) const;

    // Called when the capture delivers more than one display (the detector works on one): the
    // application raises its warning and switches to the automatic display.
    void SetMultipleDisplaysHandler(std::function<void()> handler) { mMultipleDisplays = std::move(handler); }
    // The selected entertainment area's brightness (light API); every capture callback passes a
    // changed value on to the mapped effects and light scripts as their intensity.
    void SetAreaBrightnessSource(std::function<double()> source) { mAreaBrightness = std::move(source); }
    // The developer debug view (GUI thread; null detaches it). While one is attached, each
    // initialisation shows the model's description on it, and every applied result is drawn on it
    // with the mapping's class names and thresholds while it is visible.
    void SetDebugView(AIDebugImage* view);
    AIDebugImage* GetDebugView() const { return mDebugView; }
    // The sync state changed (GUI thread). When the application reports that sync has ended, the
    // mapped light scripts' players are brought up to date once the running inference is done.
    // Nothing happens while the tracker is not initialised or without an application.
    void OnSyncStateChanged(const IAppControl* application);

    // Called once per initialisation when a result reports an engine error.
    void SetErrorHandler(std::function<void()> handler) { mErrorHandler = std::move(handler); }
    // Called on the GUI thread with every result after it was applied, and the model-input image.
    void SetResultObserver(std::function<void(const AIResult&, const std::shared_ptr<Graphics::IBitmap>&)> observer) {
        mResultObserver = std::move(observer);
    }

private:
    AIContentTracker(std::shared_ptr<Core::ICoreAccess> coreAccess,
                     std::shared_ptr<Config::Configuration> configuration, AIModelSettings modelSettings,
                     EngineFactory engineFactory, EffectFactory effectFactory);

    bool TryLock();
    void Unlock();
    void InitInternal(unsigned adapter);
    // Loads the model, the mapping and the effect and joins the capture; true when initialised.
    bool LoadAndJoinCapture(unsigned adapter);
    bool PrepareInput(Graphics::IBitmap& frame);
    void TakeFinishedResult(const std::shared_ptr<Graphics::IBitmap>& frame);
    void LockWaiting();
    void WaitForPendingInference();
    void QueueOnGuiThread(std::function<void(AIContentTracker&)> task);
    void ShowModelInDebugView(const std::string& modelPath);
    void ShowResultInDebugView(AIResult result, const std::shared_ptr<Graphics::IBitmap>& image);

    std::weak_ptr<Core::ICoreAccess> mCoreAccess;
    std::shared_ptr<Config::Configuration> mConfiguration;
    AIModelSettings mModelSettings;
    EngineFactory mEngineFactory;
    EffectFactory mEffectFactory;

    std::atomic<uint8_t> mBusy{0};
    std::atomic<bool> mInitialised{false};
    std::atomic<bool> mEnabled{false};
    bool mAiErrorReported = false;
    std::shared_ptr<IInference> mEngine;
    std::shared_ptr<ModelInputBitmap> mInput;
    std::shared_ptr<IInference> mInputBoundTo;
    std::future<AIResult> mPendingInference;
    Clock mClock = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point mLastInferenceStart{};
    // The effect is replaced by each initialisation (executor thread) while the GUI thread steers
    // it: the pointer and every call that configures it are made under this lock.
    mutable std::mutex mEffectMutex;
    std::shared_ptr<IAIEffect> mEffect;
    std::atomic<int32_t> mEffectIntensity{-1};

    support::JSONNode mMapping;
    std::map<std::string, MappedEntry> mMappedEffects;
    std::map<std::string, MappedEntry> mMappedLightScripts;

    void ApplyAreaBrightness();

    // Set and read on the GUI thread; the flag tells the executor's thread whether one is attached.
    QPointer<AIDebugImage> mDebugView;
    std::atomic<bool> mDebugViewAttached{false};
    int mLastFrameKind = -1;

    std::function<double()> mAreaBrightness;
    double mLastAreaBrightness = std::numeric_limits<double>::min();
    std::function<void()> mMultipleDisplays;
    std::function<void()> mErrorHandler;
    std::function<void(const AIResult&, const std::shared_ptr<Graphics::IBitmap>&)> mResultObserver;
};

}  // namespace Corvane

#pragma once

#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Tracker/IAIEffect.h"
#include "Source/Tracker/IExplosionLightTarget.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace Core {
class ICoreAccess;
}
namespace Corvane::Config {
class Configuration;
}
namespace Graphics {
class IBitmapAnalyser;
}
namespace qirstream {
class AreaEffect;
}
namespace Util {
class Executor;
}

namespace Corvane {

class AIBrightnessFilter;
class AIExplosionEffectHelper;

// Turns explosion detections into light: the screen is split into regions (by default the left
// quarter, the middle half, the right quarter), each with an area effect on the stream's mixer
// that covers a box of the room. A detection in a region makes that region's lights flash in the
// colour measured in the detection's box: the opacity rises along a logistic curve while the
// colour eases towards the measured one in L*a*b*; without detections the opacity decays and the
// area effect is disabled. A worker thread animates every region at "InterpolationFPS".
// Lock order: the effect's mutex before the mixer lock; the mutex is never held while the worker
// is joined.
class AIExplosionEffect : public IAIEffect, public std::enable_shared_from_this<AIExplosionEffect> {
public:
    struct ExplosionArea {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<Graphics::AnalyzedArea> analysed = std::vector<Graphics::AnalyzedArea>(1);
        std::shared_ptr<AIBrightnessFilter> filter;
        std::shared_ptr<qirstream::AreaEffect> effect;
        bool active = false;
        float opacity = 0;
        float L = 0, a = 0, b = 0;
        float bestSize = 0;
        float score = 1;
        Graphics::AreaColor target{0, 0, 0, 0, 1};
        int32_t n = 0;
    };

    AIExplosionEffect(std::shared_ptr<IExplosionLightTarget> target,
                      std::shared_ptr<Config::Configuration> configuration,
                      std::shared_ptr<Graphics::IBitmapAnalyser> analyser, AIColourConversions conversions,
                      std::shared_ptr<Util::Executor> executor);
    ~AIExplosionEffect() override;

    // The running program's effect: its area effects go to the light API's stream, colours are
    // measured by the program's bitmap analyser (without letterbox detection), and a helper made
    // on the GUI thread stops the worker whenever `syncState` reports (StreamingChanged(bool))
    // that sync stopped. May be called on any thread.
    static std::shared_ptr<AIExplosionEffect> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                                     std::shared_ptr<Config::Configuration> configuration,
                                                     QObject* syncState);

    void Apply(AIResult& result, const std::shared_ptr<Graphics::IBitmap>& bitmap) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return mEnabled; }
    void ToggleEnabled() { SetEnabled(!mEnabled); }
    void SetIntensity(int32_t intensity) override { this->mIntensity = intensity; }

    // The sync session started or stopped: a stop ends the worker (on the executor's worker
    // thread); the next result starts it again.
    void OnStreamingChanged(bool isOn);

    bool IsWorkerRunning() const { return !mStopFlag; }
    // A copy of the areas' state, for inspection.
    std::vector<ExplosionArea> GetAreas();

private:
    void InitEffect();
    void StartWorker();
    void StopWorker();
    void ThreadMethod();
    void AnimateArea(ExplosionArea& area, float wL, float wAB, float keep);

    std::shared_ptr<IExplosionLightTarget> mTarget;
    std::shared_ptr<Config::Configuration> mConfiguration;
    std::shared_ptr<Graphics::IBitmapAnalyser> mAnalyser;
    AIColourConversions mConversions;
    std::shared_ptr<Util::Executor> mExecutor;

    std::atomic<bool> mEnabled{true};
    bool mUseAverage = true;
    std::atomic<bool> mStopFlag{true};
    std::atomic<int32_t> mIntensity{0};
    std::mutex mWorkerControl;  // serialises starting and stopping the worker
    std::thread mWorker;
    std::mutex mMutex;
    std::vector<ExplosionArea> mAreas;
    float mRate = 60.0f;
    float mAlphaDecay = 0, mAlphaAb = 0, mAlphaL = 0, mRelativeSizeThreshold = 0, mInclusionAreaThreshold = 0;
    float mLogisticL = 1, mLogisticK = 1, mLogisticX0 = 5;
    int32_t mBuiltIntensity = -1;
    std::string mBuiltGroupId;
    // Made on the GUI thread after the effect; deleted there when the effect goes.
    std::mutex mHelperMutex;
    QPointer<AIExplosionEffectHelper> mHelper;
};

}  // namespace Corvane

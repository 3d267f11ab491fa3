#include "Source/Tracker/AIExplosionEffect.h"

#include "Source/Config/Configuration.h"
#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/IBitmapAnalyser.h"
#include "Source/Light/Sync/ColorConversion.h"
#include "Source/Light/Sync/MixerLock.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Tracker/AIBrightnessFilter.h"
#include "Source/Tracker/AIExplosionEffectHelper.h"
#include "Source/Tracker/StreamExplosionTarget.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/CuboidArea.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Location.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Corvane {
namespace {

using Qir::MixerLock;

qirstream::CuboidArea RoomBox(const Core::Config::QirRect& box) {
    return qirstream::CuboidArea(qirstream::Location(box.GetX0(), box.GetY0(), box.GetZ0()),
                                 qirstream::Location(box.GetX1(), box.GetY1(), box.GetZ1()), "", false);
}

}  // namespace

AIExplosionEffect::AIExplosionEffect(std::shared_ptr<IExplosionLightTarget> aTarget,
                                     std::shared_ptr<Config::Configuration> aConfiguration,
                                     std::shared_ptr<Graphics::IBitmapAnalyser> aAnalyser,
                                     AIColourConversions aConversions, std::shared_ptr<Util::Executor> aExecutor)
    : mTarget(std::move(aTarget)),
      mConfiguration(std::move(aConfiguration)),
      mAnalyser(std::move(aAnalyser)),
      mConversions(std::move(aConversions)),
      mExecutor(std::move(aExecutor)) {
    if (!mConversions.rgbToLab || !mConversions.xyzToRgb) {
        mConversions = AIColourConversions{};
    }
    mRate = mConfiguration->GetCoreConfig().GetInterpolationFPS();
    if (!(mRate > 0.0f)) {
        mRate = 60.0f;
    }
}

std::shared_ptr<AIExplosionEffect> AIExplosionEffect::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                                             std::shared_ptr<Config::Configuration> configuration,
                                                             QObject* syncState) {
    const auto executor = coreAccess->GetExecutor();
    auto effect = std::make_shared<AIExplosionEffect>(
        std::make_shared<StreamExplosionTarget>(coreAccess->GetQirAPI()), std::move(configuration),
        Graphics::BitmapAnalyser::Create(coreAccess, false), AIColourConversions{}, executor);
    if (executor) {
        executor->QueueTask(
            [weak = std::weak_ptr<AIExplosionEffect>(effect), syncSource = QPointer<QObject>(syncState)] {
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                std::lock_guard<std::mutex> lock(self->mHelperMutex);
                self->mHelper = new AIExplosionEffectHelper(nullptr, weak, syncSource.data());
            });
    }
    return effect;
}

AIExplosionEffect::~AIExplosionEffect() {
    {
        std::lock_guard<std::mutex> lock(mHelperMutex);
        if (mHelper) {
            mHelper->deleteLater();
        }
    }
    StopWorker();
    MixerLock lock(mTarget);
    for (auto& area : mAreas) {
        area.effect->Finish();
    }
}

std::vector<AIExplosionEffect::ExplosionArea> AIExplosionEffect::GetAreas() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAreas;
}

void AIExplosionEffect::StartWorker() {
    std::lock_guard<std::mutex> control(mWorkerControl);
    if (mStopFlag) {
        if (mWorker.joinable()) {
            mWorker.join();
        }
        mStopFlag = false;
        mWorker = std::thread(&AIExplosionEffect::ThreadMethod, this);
    }
}

void AIExplosionEffect::StopWorker() {
    std::lock_guard<std::mutex> control(mWorkerControl);
    mStopFlag = true;
    if (mWorker.joinable()) {
        mWorker.join();
    }
}

void AIExplosionEffect::OnStreamingChanged(bool isOn) {
    if (isOn) {
        return;
    }
    if (!mExecutor) {
        StopWorker();
        return;
    }
    mExecutor->QueueAsyncTask([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->StopWorker();
        }
    });
}

void AIExplosionEffect::SetEnabled(bool value) {
    if (value == mEnabled) {
        return;
    }
    if (!value) {
        StopWorker();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mEnabled = value;
    if (!value) {
        MixerLock mixer(mTarget);
        for (auto& area : mAreas) {
            area.effect->Disable();
        }
    }
}

void AIExplosionEffect::InitEffect() {
    StopWorker();
    std::lock_guard<std::mutex> lock(mMutex);
    {
        MixerLock mixer(mTarget);
        for (auto& area : mAreas) {
            area.effect->Finish();
        }
    }
    mAreas.clear();
    const auto& ai = mConfiguration->GetAppConfig().GetAI();
    const auto& explosions = ai.GetExplosions();
    const std::size_t index = mIntensity >= 0 && static_cast<std::size_t>(mIntensity) < explosions.Size()
                                  ? static_cast<std::size_t>(mIntensity)
                                  : 0;
    const auto& tuning = explosions[index];
    mUseAverage = ai.GetEffectUseAverage();
    mAlphaDecay = tuning.GetAlphaDecay();
    mAlphaAb = tuning.GetAlpha_AB();
    mAlphaL = tuning.GetAlpha_L();
    mRelativeSizeThreshold = tuning.GetRelativeSizeThreshold();
    mInclusionAreaThreshold = tuning.GetInclusionAreaThreshold();
    mLogisticL = tuning.GetAlphaLogistic().GetL();
    mLogisticK = tuning.GetAlphaLogistic().Getk();
    mLogisticX0 = tuning.GetAlphaLogistic().Getx0();

    const auto* chosen = &tuning.GetAreas();
    const int check = tuning.GetAreasIdxToCheckForEmpty();
    if (check >= 0 && static_cast<std::size_t>(check) < chosen->Size()) {
        const qirstream::CuboidArea box = RoomBox((*chosen)[static_cast<std::size_t>(check)].GetQirArea());
        const auto group = mTarget->GetActiveGroup();
        bool lit = false;
        if (const auto lights = group ? group->GetLights() : nullptr) {
            for (const auto& light : *lights) {
                lit = lit || (light && box.IsInArea(light->GetPosition()));
            }
        }
        if (!lit) {
            Util::Print("[AIEplosionEffect.InitEffect] Using alternate areas!\n");
            chosen = &tuning.GetAlternateAreas();
        }
    }
    MixerLock mixer(mTarget);
    for (std::size_t areaIndex = 0; areaIndex < chosen->Size(); ++areaIndex) {
        const auto& configured = (*chosen)[areaIndex];
        ExplosionArea area;
        const auto& screen = configured.GetScreenPos();
        area.x0 = screen.GetX0();
        area.y0 = screen.GetY0();
        area.x1 = screen.GetX1();
        area.y1 = screen.GetY1();
        area.effect = std::make_shared<qirstream::AreaEffect>("explosion", 1, false);
        area.effect->SetArea(RoomBox(configured.GetQirArea()));
        area.filter = std::make_shared<AIBrightnessFilter>(tuning.GetLowBrightnessThresholdScale(),
                                                           tuning.GetHighBrightnessThresholdScale());
        area.analysed[0].pixelFilter = area.filter;
        mTarget->AddEffect(area.effect);
        mAreas.push_back(std::move(area));
    }
}

void AIExplosionEffect::Apply(AIResult& result, const std::shared_ptr<Graphics::IBitmap>& bitmap) {
    if (!mEnabled || !bitmap) {
        return;
    }
    const auto group = mTarget->GetActiveGroup();
    const std::string groupId = group ? group->GetId() : std::string();
    const int32_t currentIntensity = mIntensity;
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        empty = mAreas.empty();
    }
    if (currentIntensity != mBuiltIntensity || groupId != mBuiltGroupId || empty) {
        mBuiltIntensity = currentIntensity;
        mBuiltGroupId = groupId;
        InitEffect();
    }
    StartWorker();
    std::lock_guard<std::mutex> lock(mMutex);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bitmap->GetRect(x, y, w, h, true);
    if (w <= 0 || h <= 0) {
        return;
    }
    for (auto& area : mAreas) {
        area.active = false;
        area.bestSize = 0;
    }
    for (AIDetection& detection : result.detections) {
        detection.unassigned = true;
        if (detection.threshold > detection.score) {
            continue;
        }
        const float left = std::clamp(static_cast<float>(detection.left) / static_cast<float>(w), 0.0f, 1.0f);
        const float top = std::clamp(static_cast<float>(detection.top) / static_cast<float>(h), 0.0f, 1.0f);
        const float right = std::clamp(static_cast<float>(detection.right) / static_cast<float>(w), 0.0f, 1.0f);
        const float bottom = std::clamp(static_cast<float>(detection.bottom) / static_cast<float>(h), 0.0f, 1.0f);
        const float size = (bottom - top) * (right - left);
        for (auto& area : mAreas) {
            if (!(left <= area.x1 && area.x0 <= right && top <= area.y1 && area.y0 <= bottom)) {
                continue;
            }
            const float intersection = (std::min(area.x1, right) - std::max(area.x0, left)) *
                                       (std::min(area.y1, bottom) - std::max(area.y0, top));
            const float areaSize = (area.y1 - area.y0) * (area.x1 - area.x0);
            if (size != 0.0f && intersection / size >= mInclusionAreaThreshold && std::fabs(size) > area.bestSize &&
                areaSize != 0.0f && std::fabs(size / areaSize) > mRelativeSizeThreshold) {
                detection.unassigned = false;
                area.analysed[0].rect = {left, top, right, bottom};
                area.bestSize = std::fabs(size);
                area.active = true;
                area.score = detection.score;
            }
        }
    }
    const bool lockedHere = !bitmap->IsLocked();
    if (lockedHere && !bitmap->Lock()) {
        Util::Log("[AIExplosionEffect.Apply] Unable to read texture!");
        return;
    }
    for (auto& area : mAreas) {
        if (!area.active) {
            continue;
        }
        area.filter->Init(bitmap, area.analysed[0], static_cast<uint32_t>(std::max(0, mAnalyser->GetMaxSamples())));
        mAnalyser->Analyze(bitmap, area.analysed, Graphics::TrimeanOptions{false, false});
        area.target = mUseAverage ? area.analysed[0].meanColor : area.analysed[0].trimeanColor;
        MixerLock mixer(mTarget);
        if (!area.effect->IsEnabled()) {
            area.effect->SetFixedColor(qirstream::Color(0, 0, 0));
            area.n = 0;
            area.opacity = area.L = area.a = area.b = 0;
            area.effect->SetFixedOpacity(0);
            area.effect->Enable();
        }
    }
    if (lockedHere) {
        bitmap->Unlock();
    }
}

void AIExplosionEffect::AnimateArea(ExplosionArea& area, float wL, float wAB, float keep) {
    if (area.active) {
        float Lt = 0, at = 0, bt = 0;
        mConversions.rgbToLab(area.target, Lt, at, bt);
        area.L = area.L * (1 - wL) + Lt * wL;
        area.a = area.a * (1 - wAB) + at * wAB;
        area.b = area.b * (1 - wAB) + bt * wAB;
        float X = 0, Y = 0, Z = 0;
        Qir::ColorConversion::LabToXyz(Qir::LabColor{area.L, area.a, area.b}, X, Y, Z);
        float red = 0, green = 0, blue = 0;
        mConversions.xyzToRgb(X, Y, Z, GamutCorrectionIpt, red, green, blue);
        area.opacity = mLogisticL / (1.0f + std::exp(-mLogisticK * (static_cast<float>(area.n) - mLogisticX0)));
        area.effect->SetFixedColor(qirstream::Color(red, green, blue, 1.0));
        area.effect->SetFixedOpacity(area.opacity);
        area.n = static_cast<int32_t>(std::min(2.0f * mLogisticX0, static_cast<float>(area.n + 1)));
    } else if (area.opacity > 0.01f) {
        area.opacity *= keep;
        area.effect->SetFixedOpacity(area.opacity);
        // The curve's step for the present opacity (taken with L = 1), so that a new detection
        // resumes from here; guarded for opacities at 1 and a flat curve.
        const float clamped = std::clamp(area.opacity, 0.01f, 0.99f);
        const float step =
            mLogisticK != 0.0f ? std::ceil(mLogisticX0 - std::log((1 - clamped) / clamped) / mLogisticK) : 0.0f;
        area.n = static_cast<int32_t>(std::clamp(step, 0.0f, std::max(0.0f, 2.0f * mLogisticX0)));
    } else {
        area.effect->Disable();
    }
}

void AIExplosionEffect::ThreadMethod() {
    // Named, so that it can be told apart among the program's threads.
    Util::SetThreadName(nullptr, "AIExplosion");
    const float exponent = 30.0f / mRate;
    const float wL = 1.0f - std::pow(1.0f - mAlphaL, exponent);
    const float wAB = 1.0f - std::pow(1.0f - mAlphaAb, exponent);
    const float keep = std::pow(1.0f - mAlphaDecay, exponent);
    const auto period = std::chrono::duration<double>(1.0 / mRate);
    while (!mStopFlag) {
        const auto start = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            MixerLock mixer(mTarget);
            for (auto& area : mAreas) {
                AnimateArea(area, wL, wAB, keep);
            }
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed < period) {
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::milliseconds>(period - elapsed));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace Corvane

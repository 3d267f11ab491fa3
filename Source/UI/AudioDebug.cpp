#include "Source/UI/AudioDebug.h"

#include <QPointer>
#include <QVariantMap>

#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Platform/Executor.h"

namespace Corvane {

AudioDebug::AudioDebug(const std::shared_ptr<Util::Executor>& executor, QObject* parent)
    : QObject(parent), mExecutor(executor) {}

void AudioDebug::OnEnergyData(float flux, float ultimateEnergy, float ultimateMaxEnergyDecayTarget, float fluxThreshold,
                              float leftLoudness, float rightLoudness, uint64_t preheatDuration,
                              uint64_t totalPreheatDuration, bool dualMono) {
    std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    mFlux = flux;
    mUltimateEnergy = ultimateEnergy;
    mUltimateMaxEnergyDecayTarget = ultimateMaxEnergyDecayTarget;
    mFluxThreshold = fluxThreshold;
    mLeftLoudness = leftLoudness;
    mRightLoudness = rightLoudness;
    mPreheatDuration = preheatDuration;
    mTotalPreheatDuration = totalPreheatDuration;
    mDualMono = dualMono;
    if (mExecutor) {
        QPointer<AudioDebug> self(this);
        mExecutor->QueueTask([self] {
            if (self) {
                emit self->dataChanged();
            }
        });
    }
}

void AudioDebug::OnAnalysedArea(const std::vector<Graphics::AnalyzedArea>& areas, float low, float high) {
    std::vector<AudioDebugArea> shown;
    shown.reserve(areas.size());
    for (const Graphics::AnalyzedArea& area : areas) {
        shown.push_back({low, area.rect.x1, area.rect.y1, area.rect.x2, area.rect.y2});
    }
    OnAnalysedArea(shown, low, high);
}

void AudioDebug::OnAnalysedArea(const std::vector<AudioDebugArea>& areas, float low, float high) {
    std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    // An empty brightness range would divide by zero; every area then reads 0.
    const float range = high - low;
    mAreaList.clear();
    for (const AudioDebugArea& area : areas) {
        QVariantMap map;
        map["audioBrightness"] = range != 0.0f ? (area.audioBrightness - low) / range : 0.0f;
        map["x0"] = area.x0;
        map["x1"] = area.x1;
        map["y0"] = area.y0;
        map["y1"] = area.y1;
        map["width"] = area.x1 - area.x0;
        map["height"] = area.y1 - area.y0;
        mAreaList.append(map);
    }
    if (mExecutor) {
        QPointer<AudioDebug> self(this);
        mExecutor->QueueTask([self] {
            if (self) {
                emit self->AreaListChanged();
            }
        });
    }
}

}  // namespace Corvane

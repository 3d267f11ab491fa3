#include "Source/Tracker/StreamExplosionTarget.h"

#include "Source/Light/IQirAPI.h"
#include "qirstream/facade/QirStream.h"
#include "qirstream/model/Bridge.h"

namespace Corvane {

StreamExplosionTarget::StreamExplosionTarget(std::shared_ptr<Qir::IQirAPI> aLightApi)
    : mLightApi(std::move(aLightApi)) {}

void StreamExplosionTarget::AcquireMixerLock() {
    auto stream = mLightApi ? mLightApi->GetStream() : nullptr;
    if (stream) {
        stream->AcquireMixerLock();
    }
    std::lock_guard<std::mutex> lock(mLockedStreamMutex);
    mLockedStream = std::move(stream);
}

void StreamExplosionTarget::ReleaseMixerLock() {
    std::shared_ptr<qirstream::QirStream> stream;
    {
        std::lock_guard<std::mutex> lock(mLockedStreamMutex);
        stream = std::move(mLockedStream);
    }
    if (stream) {
        stream->ReleaseMixerLock();
    }
}

void StreamExplosionTarget::AddEffect(std::shared_ptr<qirstream::Effect> effect) {
    std::lock_guard<std::mutex> lock(mLockedStreamMutex);
    if (mLockedStream) {
        mLockedStream->AddEffect(std::move(effect));
    }
}

std::shared_ptr<qirstream::Group> StreamExplosionTarget::GetActiveGroup() {
    const auto stream = mLightApi ? mLightApi->GetStream() : nullptr;
    const auto bridge = stream ? stream->GetActiveBridge() : nullptr;
    return bridge ? bridge->FindSelectedGroup() : nullptr;
}

}  // namespace Corvane

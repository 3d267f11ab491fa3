#include "Source/Tracker/AIExplosionEffectHelper.h"

#include "Source/Platform/Log.h"
#include "Source/Tracker/AIExplosionEffect.h"

namespace Corvane {

AIExplosionEffectHelper::AIExplosionEffectHelper(QObject* parent, std::weak_ptr<AIExplosionEffect> aEffect,
                                                 QObject* syncState)
    : QObject(parent), mEffect(std::move(aEffect)) {
    // By signature: the program-wide hub belongs to the user interface, built on top of the trackers.
    if (syncState != nullptr &&
        !connect(syncState, SIGNAL(StreamingChanged(bool)), this, SLOT(OnStreamingChanged(bool)))) {
        Util::Log("[AIExplosionEffectHelper] Unable to follow the sync state\n");
    }
}

void AIExplosionEffectHelper::OnStreamingChanged(bool aIsOn) {
    if (const auto locked = mEffect.lock()) {
        locked->OnStreamingChanged(aIsOn);
    }
}

}  // namespace Corvane

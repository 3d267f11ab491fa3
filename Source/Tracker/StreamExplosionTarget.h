#pragma once

#include "Source/Tracker/IExplosionLightTarget.h"

#include <memory>
#include <mutex>

namespace Qir {
class IQirAPI;
}
namespace qirstream {
class QirStream;
}

namespace Corvane {

// The explosion effect's lights in the running program: the mixer of the light API's stream and
// the selected entertainment group of its active bridge. Without a stream every call does nothing.
class StreamExplosionTarget : public IExplosionLightTarget {
public:
    explicit StreamExplosionTarget(std::shared_ptr<Qir::IQirAPI> lightApi);

    void AcquireMixerLock() override;
    void ReleaseMixerLock() override;
    void AddEffect(std::shared_ptr<qirstream::Effect> effect) override;
    std::shared_ptr<qirstream::Group> GetActiveGroup() override;

private:
    std::shared_ptr<Qir::IQirAPI> mLightApi;
    // The stream whose mixer lock is held, so that the lock is released on the stream that
    // granted it. The effect's threads take the mixer lock one at a time, under its own mutex or
    // the worker's frame; this lock only guards the member.
    std::mutex mLockedStreamMutex;
    std::shared_ptr<qirstream::QirStream> mLockedStream;
};

}  // namespace Corvane

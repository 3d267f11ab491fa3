#pragma once

#include <memory>
#include <utility>

namespace Qir {

// Holds the mixer lock of a stream (or of anything that offers AcquireMixerLock and
// ReleaseMixerLock, such as the explosion effect's light target) for a scope. An empty pointer
// holds nothing, so code that runs before the light API has a stream needs no test of its own.
template <typename MixerOwner>
class MixerLock {
public:
    explicit MixerLock(std::shared_ptr<MixerOwner> owner) : mOwner(std::move(owner)) {
        if (mOwner) {
            mOwner->AcquireMixerLock();
        }
    }
    ~MixerLock() {
        if (mOwner) {
            mOwner->ReleaseMixerLock();
        }
    }
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;

private:
    std::shared_ptr<MixerOwner> mOwner;
};

}  // namespace Qir

#include "Sonvale/CaptureClientIds.h"

#include <sched.h>

namespace Sonvale {

CaptureClientIds::CaptureClientIds() : mCurrent(new Set{}) {}

CaptureClientIds::~CaptureClientIds() { delete mCurrent.load(); }

bool CaptureClientIds::SetContains(const Set* set, uint32_t clientId) {
    for (const int32_t id : set->ids) {
        if (uint32_t(id) == clientId) {
            return true;
        }
    }
    return false;
}

void CaptureClientIds::Replace(const std::vector<int32_t>& clientIds) {
    const Set* previous = mCurrent.exchange(new Set{clientIds}, std::memory_order_seq_cst);
    // An IO call holds a set for one lookup and at most one ring write; yield until none does.
    while (mReaders.load(std::memory_order_seq_cst) != 0) {
        sched_yield();
    }
    delete previous;
}

} // namespace Sonvale

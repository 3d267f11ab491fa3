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

bool CaptureClientIds::Contains(uint32_t clientId) const {
    // The reader count is raised before the set is loaded, so a writer that sees it at zero after
    // swapping knows that every later reader loads the new set.
    bool found = false;
    IfContains(clientId, [&] { found = true; });
    return found;
}

void CaptureClientIds::Replace(const std::vector<int32_t>& clientIds) {
    const Set* previous = mCurrent.exchange(new Set{clientIds}, std::memory_order_seq_cst);
    // An IO lookup lasts a few instructions; yield until none is in flight.
    while (mReaders.load(std::memory_order_seq_cst) != 0) {
        sched_yield();
    }
    delete previous;
}

std::vector<int32_t> CaptureClientIds::Copy() const {
    mReaders.fetch_add(1, std::memory_order_seq_cst);
    std::vector<int32_t> copy = mCurrent.load(std::memory_order_seq_cst)->ids;
    mReaders.fetch_sub(1, std::memory_order_seq_cst);
    return copy;
}

} // namespace Sonvale

// The client ids whose output feeds the application ring. Property threads replace the whole set;
// the IO thread looks ids up without locking or allocating and never sees a half-built set.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Sonvale {

class CaptureClientIds {
public:
    CaptureClientIds();
    ~CaptureClientIds();
    CaptureClientIds(const CaptureClientIds&) = delete;
    CaptureClientIds& operator=(const CaptureClientIds&) = delete;

    // IO thread: runs action when the client id is in the current set; wait-free. A Replace that
    // starts meanwhile returns only after the action has finished. The reader count is raised
    // before the set is loaded, so a writer that sees it at zero after swapping knows that every
    // later reader loads the new set.
    template <typename Action> void IfContains(uint32_t clientId, Action&& action) const {
        mReaders.fetch_add(1, std::memory_order_seq_cst);
        if (SetContains(mCurrent.load(std::memory_order_seq_cst), clientId)) {
            action();
        }
        mReaders.fetch_sub(1, std::memory_order_seq_cst);
    }

    // Property threads (one at a time): publishes a new set and returns once no IO call can still
    // read the previous one, which is then freed.
    void Replace(const std::vector<int32_t>& clientIds);

private:
    struct Set {
        std::vector<int32_t> ids;
    };
    static bool SetContains(const Set* set, uint32_t clientId);

    std::atomic<const Set*> mCurrent;
    mutable std::atomic<uint32_t> mReaders{0};
};

} // namespace Sonvale

#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace ScreenCapture {

// The receivers of a capturer, held weakly in registration order. Not locked: the capturer
// guards it with the lock it holds while it delivers.
template <typename Sink>
class SinkList {
public:
    // Listed unless the same live sink is listed already.
    void Add(const std::shared_ptr<Sink>& sink) {
        if (Find(sink) == mSinks.end()) {
            mSinks.push_back(sink);
        }
    }

    // Removes the first entry that holds the sink.
    void Remove(const std::shared_ptr<Sink>& sink) {
        const auto found = Find(sink);
        if (found != mSinks.end()) {
            mSinks.erase(found);
        }
    }

    // Calls deliver(sink) for every sink still alive, in registration order.
    template <typename Deliver>
    void ForEach(Deliver&& deliver) const {
        for (const auto& weakSink : mSinks) {
            if (auto sink = weakSink.lock()) {
                deliver(*sink);
            }
        }
    }

private:
    typename std::vector<std::weak_ptr<Sink>>::iterator Find(const std::shared_ptr<Sink>& sink) {
        return std::find_if(mSinks.begin(), mSinks.end(),
                            [&](const std::weak_ptr<Sink>& entry) { return entry.lock() == sink; });
    }

    std::vector<std::weak_ptr<Sink>> mSinks;
};

}  // namespace ScreenCapture

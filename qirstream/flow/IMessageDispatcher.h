#pragma once

#include <functional>

namespace qirstream {

// The single worker on which the connection procedure runs: queued callables run one at a time,
// oldest first.
class IMessageDispatcher {
public:
    virtual ~IMessageDispatcher() = default;
    virtual void Queue(std::function<void()> callable) = 0;
    // Starts the dispatch loop, on the calling thread when inlineLoop is true (returning when the
    // loop ends), otherwise on a worker thread (returning once the loop waits for work).
    virtual void Execute(bool inlineLoop) = 0;
    // Ends the loop after the callable in progress; queued items stay for a later Execute.
    virtual void Stop() = 0;
};

} // namespace qirstream

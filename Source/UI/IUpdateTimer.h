#pragma once

#include <chrono>
#include <functional>

namespace Corvane {

// A timer that calls its timeout callback once or repeatedly on the GUI thread. Behind an
// interface so that rate limits can be tested on a clock the test advances.
class IUpdateTimer {
public:
    virtual ~IUpdateTimer() = default;
    virtual void SetTimeout(std::function<void()> timeout) = 0;
    // (Re)starts the timer; a repeating timer fires every interval until stopped.
    virtual void Start(std::chrono::milliseconds interval, bool repeating) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

}  // namespace Corvane

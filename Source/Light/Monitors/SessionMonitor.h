#pragma once

#include <functional>

namespace Qir {

// Tells the light API when the computer is about to sleep and when it has woken.
class SessionMonitor {
public:
    using Callback = std::function<void()>;

    virtual ~SessionMonitor() = default;
    // Replaces both callbacks; either may be empty.
    virtual void SetCallbacks(const Callback& suspend, const Callback& resume) = 0;
};

}  // namespace Qir

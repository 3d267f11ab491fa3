#pragma once

#include <functional>

namespace Qir {

// Where the session monitor hears of sleep and wake: `prepareForSleep(true)` before the system
// sleeps, `prepareForSleep(false)` after it woke, on the source's own thread. The source keeps
// the system from sleeping until the callback for `true` has returned (where it can).
class ISessionEventSource {
public:
    using Handler = std::function<void(bool sleeping)>;

    virtual ~ISessionEventSource() = default;
    virtual bool Start(Handler prepareForSleep) = 0;
    virtual void Stop() = 0;

    // The other events of the user's session, for listeners that want them (set before Start).
    enum class SessionEvent { PowerOff, Lock, Unlock };
    using SessionHandler = std::function<void(SessionEvent)>;
    virtual void SetSessionHandler(SessionHandler /*handler*/) {}
};

}  // namespace Qir

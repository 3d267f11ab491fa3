#pragma once

#include <chrono>
#include <functional>

namespace UI {

// System power and session events, delivered on the GUI thread by the native event filter. The
// filter of this platform delivers the first five; activation from outside and a change of graphics
// devices have no source here yet.
class INativeEventHandler {
public:
    virtual ~INativeEventHandler() = default;
    virtual void OnSuspend() = 0;
    virtual void OnResume() = 0;
    virtual void OnPowerOff() = 0;
    virtual void OnSessionLock() = 0;
    virtual void OnSessionUnlock() = 0;
    virtual void OnAppActivate() = 0;
    virtual void OnDeviceChange() = 0;
    // Asked on the GUI thread right after OnSuspend: what the sleep waits for besides, run on the
    // filter's own thread with the sleep's deadline (the stop of the session OnSuspend ended, sent
    // by another worker); empty when there is nothing to wait for.
    using SleepWait = std::function<void(std::chrono::steady_clock::time_point deadline)>;
    virtual SleepWait SuspendedSessionWait() = 0;
};

}  // namespace UI

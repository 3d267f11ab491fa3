#pragma once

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
};

}  // namespace UI

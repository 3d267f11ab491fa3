#pragma once

#include <functional>

namespace DeviceLighting {

// One peripheral maker's lighting API.
class IDeviceAPI {
public:
    virtual ~IDeviceAPI() = default;
    virtual bool IsSupported() = 0;
    virtual bool IsConnected() = 0;
    virtual bool HasError() = 0;
    // onFailure is called (on the GUI thread) when the API gives up after starting; the flag is
    // the application's and unused here.
    virtual void Init(std::function<void()>& onFailure, bool flag) = 0;
    virtual void UnInit() = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void OnSessionLock() = 0;
    virtual void OnSessionUnlock() = 0;
    // Components from 0 to 1.
    virtual void SetColor(float red, float green, float blue) = 0;
};

}  // namespace DeviceLighting

#pragma once

#include "Source/Platform/IDeviceAPI.h"

namespace Razer {

// Razer peripherals cannot be driven on this platform: not supported, always in error.
class PlatformChromaAPI : public DeviceLighting::IDeviceAPI {
public:
    bool IsSupported() override { return false; }
    bool IsConnected() override { return false; }
    bool HasError() override { return true; }
    void Init(std::function<void()>& /*onFailure*/, bool /*flag*/) override {}
    void UnInit() override {}
    bool Start() override { return false; }
    void Stop() override {}
    void Suspend() override {}
    void Resume() override {}
    void OnSessionLock() override {}
    void OnSessionUnlock() override {}
    void SetColor(float /*red*/, float /*green*/, float /*blue*/) override {}
};

}  // namespace Razer

#pragma once

#include "Source/Platform/ChromaAPI.h"
#include "Source/Platform/CueAPI.h"
#include "Source/Platform/PlatformCueAPI.h"

#include <functional>
#include <memory>

namespace Util {
class Executor;
}

namespace DeviceLighting {

// Mirrors the lights' colour onto the user's peripherals: vendor 0 Razer (inert here), 1 Corsair.
class DeviceLightingClient {
public:
    static constexpr int kRazer = 0;
    static constexpr int kCorsair = 1;

    // Both vendor APIs are made at once; nothing is initialised yet. onFailure callbacks are
    // queued on the executor's main-thread list.
    static std::shared_ptr<DeviceLightingClient> Create(
        std::weak_ptr<Util::Executor> executor, Corsair::CueFunctions functions = Corsair::DefaultCueFunctions(),
        Corsair::CueRetryTiming timing = {});
    virtual ~DeviceLightingClient() = default;

    void Init(int vendor, std::function<void()>& onFailure, bool flag);
    void UnInit(int vendor);
    bool IsSupported(int vendor);
    bool IsConnected(int vendor);
    bool HasError(int vendor);
    std::shared_ptr<IDeviceAPI> GetDeviceAPI(int vendor);

    void Start();
    void Stop();
    void Suspend();
    void Resume();
    void OnSessionLock();
    void OnSessionUnlock();
    void SetColor(float red, float green, float blue);

private:
    DeviceLightingClient() = default;

    template <typename Call>
    void ForEach(Call call) {
        call(*mRazer);
        call(*mCorsair);
    }

    std::shared_ptr<Razer::ChromaAPI> mRazer;
    std::shared_ptr<Corsair::CueAPI> mCorsair;
};

}  // namespace DeviceLighting

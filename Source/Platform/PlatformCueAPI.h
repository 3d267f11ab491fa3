#pragma once

#include "Source/Platform/CueAPI.h"
#include "Source/Platform/CueFunctions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Util {
class Executor;
}

namespace Corsair {

// How often and how long a missing lighting service is looked for after Init.
struct CueRetryTiming {
    std::chrono::milliseconds interval{1000};
    std::chrono::milliseconds giveUpAfter{60000};
};

// Corsair lighting over the vendor service's client calls. Init, UnInit, Start, Stop and SetColor
// are called on the GUI thread; when the service is not running, a retry thread looks for it once
// a second for a minute and reports giving up through onFailure, which runs on the GUI thread
// (queued on the executor). Must be owned by a std::shared_ptr.
class PlatformCueAPI : public CueAPI, public std::enable_shared_from_this<PlatformCueAPI> {
public:
    PlatformCueAPI(std::weak_ptr<Util::Executor> executor, CueFunctions functions = DefaultCueFunctions(),
                   CueRetryTiming timing = {});
    ~PlatformCueAPI() override;

    // Whether the client table reaches an installed client of the service.
    bool IsSupported() override { return mFunctions.isAvailable && mFunctions.isAvailable(); }
    bool IsConnected() override { return mConnected; }
    bool HasError() override { return mError; }
    void Init(std::function<void()>& onFailure, bool flag) override;
    void UnInit() override;
    bool Start() override;
    void Stop() override;
    void Suspend() override {}
    void Resume() override {}
    void OnSessionLock() override {}
    void OnSessionUnlock() override {}
    void SetColor(float red, float green, float blue) override;

    // The LED colour records per device index, as last built.
    std::map<int32_t, std::vector<CueLedColor>> GetDeviceLeds() const;

private:
    void SetConnected();
    void BuildDeviceRGBMap();
    void PrintProtocolDetails(const CueProtocolDetails& details);
    void StopRetry();
    void DeliverFailure(const std::function<void()>& onFailure);
    static void Retry(std::weak_ptr<PlatformCueAPI> weakSelf, std::function<void()> onFailure);
    static void OnEvent(void* context, const CueEvent& event);

    const CueFunctions mFunctions;
    const CueRetryTiming mTiming;
    const std::weak_ptr<Util::Executor> mExecutor;

    std::weak_ptr<PlatformCueAPI> mEventContext;
    std::thread mRetryThread;
    std::mutex mRetryMutex;
    std::condition_variable mRetryWake;
    std::atomic<bool> mStopInit{true};
    std::atomic<bool> mInitialized{false};
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mError{false};
    std::atomic<bool> mDevicesChanged{false};

    mutable std::mutex mLedMutex;
    std::map<int32_t, std::vector<CueLedColor>> mDeviceLeds;
};

}  // namespace Corsair

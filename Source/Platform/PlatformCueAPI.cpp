#include "Source/Platform/PlatformCueAPI.h"

#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"

#include <algorithm>
#include <cmath>

namespace Corsair {
namespace {

constexpr int32_t kDeviceConnectionStatusChanged = 1;

// Scales a component to 0..255, halves rounded away from zero; out-of-range input is clamped.
int32_t ToLedLevel(float component) {
    return static_cast<int32_t>(std::clamp(std::lround(component * 255.0f), 0L, 255L));
}

}  // namespace

PlatformCueAPI::PlatformCueAPI(std::weak_ptr<Util::Executor> executor, CueFunctions functions, CueRetryTiming timing)
    : mFunctions(std::move(functions)), mTiming(timing), mExecutor(std::move(executor)) {}

PlatformCueAPI::~PlatformCueAPI() {
    StopRetry();
    UnInit();
}

void PlatformCueAPI::Init(std::function<void()>& onFailure, bool /*flag*/) {
    if (mInitialized || mError || mRetryThread.joinable()) {
        return;
    }
    mEventContext = shared_from_this();  // throws std::bad_weak_ptr without a shared owner

    const CueProtocolDetails details = mFunctions.performProtocolHandshake();
    PrintProtocolDetails(details);
    const int32_t error = mFunctions.getLastError();
    if (error == kCueSuccess) {
        SetConnected();
        return;
    }
    mConnected = false;
    mStopInit = false;
    if (error == kCueServerNotFound) {
        mRetryThread = std::thread(Retry, weak_from_this(), onFailure);
        return;
    }
    Util::Log("[PlatformCueAPI.Init] Error performing handshake : %d\n", error);
}

void PlatformCueAPI::Retry(std::weak_ptr<PlatformCueAPI> weakSelf, std::function<void()> onFailure) {
    const auto started = std::chrono::steady_clock::now();
    int32_t error = kCueServerNotFound;
    CueProtocolDetails details;
    for (;;) {
        {
            const auto self = weakSelf.lock();
            if (!self || self->mStopInit) {
                return;
            }
            details = self->mFunctions.performProtocolHandshake();
            error = self->mFunctions.getLastError();
            if (error == kCueSuccess) {
                self->SetConnected();
                if (self->mError) {
                    self->DeliverFailure(onFailure);
                }
                self->PrintProtocolDetails(details);
                return;
            }
            std::unique_lock lock(self->mRetryMutex);
            self->mRetryWake.wait_for(lock, self->mTiming.interval, [&] { return self->mStopInit.load(); });
            if (std::chrono::steady_clock::now() - started >= self->mTiming.giveUpAfter) {
                break;
            }
        }  // the last strong reference may go here: the destructor then runs on this thread
    }
    Util::Log("[PlatformCueAPI.Init] Error performing handshake : %d\n", error);
    const auto self = weakSelf.lock();
    if (self && !self->mStopInit) {
        self->mError = true;
        self->PrintProtocolDetails(details);
        self->DeliverFailure(onFailure);
    }
}

void PlatformCueAPI::DeliverFailure(const std::function<void()>& onFailure) {
    if (const auto executor = mExecutor.lock()) {
        executor->QueueTask(onFailure);
    }
}

void PlatformCueAPI::SetConnected() {
    mError = false;
    mInitialized = true;
    mConnected = true;
    BuildDeviceRGBMap();
    if (!mFunctions.subscribeForEvents(OnEvent, &mEventContext)) {
        const int32_t error = mFunctions.getLastError();
        if (error != kCueSuccess) {
            Util::Log("[PlatformCueAPI.SetConnected] Error subscribing to Corsair events: %d\n", error);
            mConnected = false;
            mError = true;
        }
    }
}

void PlatformCueAPI::OnEvent(void* context, const CueEvent& event) {
    const auto self = static_cast<std::weak_ptr<PlatformCueAPI>*>(context)->lock();
    if (self && event.id == kDeviceConnectionStatusChanged) {
        self->mDevicesChanged = true;
    }
}

void PlatformCueAPI::BuildDeviceRGBMap() {
    std::lock_guard lock(mLedMutex);
    mDeviceLeds.clear();
    const int32_t count = mFunctions.getDeviceCount();
    for (int32_t device = 0; device < count; ++device) {
        const auto positions = mFunctions.getLedPositionsByDeviceIndex(device);
        if (!positions) {
            continue;
        }
        std::vector<CueLedColor> leds;
        leds.reserve(positions->size());
        for (int32_t ledId : *positions) {
            leds.push_back(CueLedColor{ledId, 0, 0, 0});
        }
        mDeviceLeds.emplace(device, std::move(leds));
    }
    if (!mDeviceLeds.empty()) {
        Util::Log("[PlatformCueAPI::BuildDeviceRGBMap] Corsair device count: %d\n",
                  static_cast<int>(mDeviceLeds.size()));
    } else {
        Util::Log("[PlatformCueAPI::BuildDeviceRGBMap] No Corsair device found!\n");
    }
}

void PlatformCueAPI::PrintProtocolDetails(const CueProtocolDetails& details) {
    Util::Log(
        "[PlatformCueAPI.PrintProtocolDetails] Server version: %s, server protocol: %d, SDK version: %s, "
        "SDK protocol: %d, breaking changes: %s\n",
        details.serverVersion.c_str(), details.serverProtocolVersion, details.sdkVersion.c_str(),
        details.sdkProtocolVersion, details.breakingChanges ? "yes" : "no");
}

bool PlatformCueAPI::Start() {
    if (mConnected) {
        mStarted = true;
        return true;
    }
    return mStarted;
}

void PlatformCueAPI::Stop() {
    mStarted = false;
}

void PlatformCueAPI::SetColor(float red, float green, float blue) {
    if (!mStarted) {
        return;
    }
    if (mDevicesChanged.exchange(false)) {
        BuildDeviceRGBMap();
    }
    const int32_t r = ToLedLevel(red);
    const int32_t g = ToLedLevel(green);
    const int32_t b = ToLedLevel(blue);
    {
        std::lock_guard lock(mLedMutex);
        for (auto& [device, leds] : mDeviceLeds) {
            for (CueLedColor& led : leds) {
                led.r = r;
                led.g = g;
                led.b = b;
            }
            mFunctions.setLedsColorsBufferByDeviceIndex(device, static_cast<int32_t>(leds.size()), leds.data());
        }
    }
    mFunctions.setLedsColorsFlushBufferAsync();
}

std::map<int32_t, std::vector<CueLedColor>> PlatformCueAPI::GetDeviceLeds() const {
    std::lock_guard lock(mLedMutex);
    return mDeviceLeds;
}

void PlatformCueAPI::StopRetry() {
    if (!mRetryThread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mRetryMutex);
        mStopInit = true;
    }
    mRetryWake.notify_all();
    if (mRetryThread.get_id() == std::this_thread::get_id()) {
        // The retry thread dropped the last reference: it ends on its own and cannot wait for itself.
        mRetryThread.detach();
    } else {
        mRetryThread.join();
    }
}

void PlatformCueAPI::UnInit() {
    StopRetry();
    if (!mInitialized) {
        return;
    }
    if (!mFunctions.unsubscribeFromEvents()) {
        const int32_t error = mFunctions.getLastError();
        if (error != kCueSuccess) {
            Util::Log("[PlatformCueAPI.UnInit] Error unsubscribing to Corsair events: %d\n", error);
            mError = true;
        }
    }
    mStarted = false;
    mInitialized = false;
    mConnected = false;
}

}  // namespace Corsair

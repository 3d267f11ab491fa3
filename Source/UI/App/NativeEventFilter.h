#pragma once

#include "Source/UI/App/INativeEventHandler.h"

#include <QAbstractNativeEventFilter>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Qir {
class ISessionEventSource;
}
namespace Util {
class GraphicsDeviceMonitor;
class InstanceActivationService;
}  // namespace Util

namespace UI {

// The platform layer through which the application hears of system sleep, wake and power-off,
// and which answers the start-up's platform questions.
class NativeEventFilter : public QAbstractNativeEventFilter {
public:
    ~NativeEventFilter() override = default;
    // Qt's native-event hook: nothing is consumed.
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override { return false; }
    // The windows exist: events may be delivered from now on.
    virtual void Start() = 0;
    virtual void NotifyRunningInstance() = 0;
    virtual bool IsOSVersionSupported() = 0;
};

// On Linux the events come from the login manager (systemd-logind's PrepareForSleep and
// PrepareForShutdown, the session's Lock and Unlock) on the source's own thread, and a second
// start's request to come forward from the session bus and the kernel's graphics device events;
// they are handed to the handler on the GUI thread. The system sleeps only once the handler's OnSuspend has
// returned and what it asked the bridge has been answered (SuspendedSessionWait), 5 s at most. The
// filter holds the handler weakly, so it may outlive it.
class PlatformNativeEventFilter : public NativeEventFilter {
public:
    PlatformNativeEventFilter(std::weak_ptr<INativeEventHandler> handler,
                              std::unique_ptr<Qir::ISessionEventSource> source);
    ~PlatformNativeEventFilter() override;

    void Start() override;
    // After a start found the program already running for this user: tells the user when that one
    // did not come forward (the start's claim of the name asked it).
    void NotifyRunningInstance() override;
    bool IsOSVersionSupported() override { return true; }

private:
    struct SuspendHandOff;

    void Post(void (INativeEventHandler::*operation)());
    void SuspendAndWait();

    std::weak_ptr<INativeEventHandler> mHandler;
    std::unique_ptr<Qir::ISessionEventSource> mSource;
    // Activation from outside (a second start) reaches OnAppActivate through this.
    std::unique_ptr<Util::InstanceActivationService> mActivation;
    // Graphics devices added or removed reach OnDeviceChange through this.
    std::unique_ptr<Util::GraphicsDeviceMonitor> mDeviceMonitor;
    bool mStarted = false;
    std::mutex mHandOffMutex;
    std::shared_ptr<SuspendHandOff> mPendingSuspend;
};

// The filter of the running program, over the system bus's login manager.
std::shared_ptr<NativeEventFilter> CreateNativeEventFilter(const std::weak_ptr<INativeEventHandler>& handler);

}  // namespace UI

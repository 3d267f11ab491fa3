#pragma once

#include "Source/UI/INativeEventHandler.h"

#include <QAbstractNativeEventFilter>

#include <memory>

namespace Qir {
class ISessionEventSource;
}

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

// On Linux the events come from the login manager (systemd-logind's PrepareForSleep) on the
// source's own thread; they are handed to the handler on the GUI thread. The filter holds the
// handler weakly, so it may outlive it.
class PlatformNativeEventFilter : public NativeEventFilter {
public:
    PlatformNativeEventFilter(std::weak_ptr<INativeEventHandler> handler,
                              std::unique_ptr<Qir::ISessionEventSource> source);
    ~PlatformNativeEventFilter() override;

    void Start() override;
    // A second start is never refused on this platform: nothing to notify.
    void NotifyRunningInstance() override {}
    bool IsOSVersionSupported() override { return true; }

private:
    void Deliver(bool sleeping);

    std::weak_ptr<INativeEventHandler> handler;
    std::unique_ptr<Qir::ISessionEventSource> source;
    bool started = false;
};

// The filter of the running program, over the system bus's login manager.
std::shared_ptr<NativeEventFilter> CreateNativeEventFilter(const std::weak_ptr<INativeEventHandler>& handler);

}  // namespace UI

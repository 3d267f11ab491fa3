#pragma once

#include "Source/Light/Monitors/ISessionEventSource.h"
#include "Source/Light/Monitors/SessionMonitor.h"

#include <memory>
#include <mutex>

namespace Qir {

// The session monitor over a sleep and wake source (logind by default). Each sleep logs
// "[PlatformSessionMonitor.Suspending]" and calls the suspend callback, each wake logs
// "[PlatformSessionMonitor.Resuming]" and calls the resume callback, on the source's thread.
class PlatformSessionMonitor : public SessionMonitor {
public:
    static std::shared_ptr<SessionMonitor> Create();
    static std::shared_ptr<SessionMonitor> Create(std::shared_ptr<ISessionEventSource> source);

    explicit PlatformSessionMonitor(std::shared_ptr<ISessionEventSource> source);
    ~PlatformSessionMonitor() override;

    void SetCallbacks(const Callback& suspend, const Callback& resume) override;

private:
    void OnPrepareForSleep(bool sleeping);

    std::shared_ptr<ISessionEventSource> mSource;
    std::mutex mMutex;
    bool mObserving = false;
    Callback mSuspendCallback;
    Callback mResumeCallback;
};

}  // namespace Qir

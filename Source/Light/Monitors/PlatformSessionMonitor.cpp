#include "Source/Light/Monitors/PlatformSessionMonitor.h"

#include "Source/Light/Monitors/LogindSessionSource.h"
#include "Source/Platform/Log.h"

#include <utility>

namespace Qir {

std::shared_ptr<SessionMonitor> PlatformSessionMonitor::Create() {
    return Create(std::make_shared<LogindSessionSource>());
}

std::shared_ptr<SessionMonitor> PlatformSessionMonitor::Create(std::shared_ptr<ISessionEventSource> source) {
    return std::make_shared<PlatformSessionMonitor>(std::move(source));
}

PlatformSessionMonitor::PlatformSessionMonitor(std::shared_ptr<ISessionEventSource> eventSource)
    : mSource(std::move(eventSource)) {}

PlatformSessionMonitor::~PlatformSessionMonitor() {
    if (mSource) {
        mSource->Stop();
    }
}

void PlatformSessionMonitor::SetCallbacks(const Callback& suspend, const Callback& resume) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSuspendCallback = suspend;
    mResumeCallback = resume;
    if (!mObserving && mSource) {
        mObserving = true;
        mSource->Start([this](bool sleeping) { OnPrepareForSleep(sleeping); });
    }
}

void PlatformSessionMonitor::OnPrepareForSleep(bool sleeping) {
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        callback = sleeping ? mSuspendCallback : mResumeCallback;
    }
    Util::Print(sleeping ? "[PlatformSessionMonitor.Suspending]\n" : "[PlatformSessionMonitor.Resuming]\n");
    if (callback) {
        callback();
    }
}

}  // namespace Qir

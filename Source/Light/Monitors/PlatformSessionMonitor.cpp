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
    : source(std::move(eventSource)) {}

PlatformSessionMonitor::~PlatformSessionMonitor() {
    if (source) {
        source->Stop();
    }
}

void PlatformSessionMonitor::SetCallbacks(const Callback& suspend, const Callback& resume) {
    std::lock_guard<std::mutex> lock(mutex);
    suspendCallback = suspend;
    resumeCallback = resume;
    if (!observing && source) {
        observing = true;
        source->Start([this](bool sleeping) { OnPrepareForSleep(sleeping); });
    }
}

void PlatformSessionMonitor::OnPrepareForSleep(bool sleeping) {
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        callback = sleeping ? suspendCallback : resumeCallback;
    }
    Util::Print(sleeping ? "[PlatformSessionMonitor.Suspending]\n" : "[PlatformSessionMonitor.Resuming]\n");
    if (callback) {
        callback();
    }
}

}  // namespace Qir

#include "Source/UI/App/NativeEventFilter.h"

#include "Source/Light/Monitors/ISessionEventSource.h"
#include "Source/Light/Monitors/LogindSessionSource.h"
#include "Source/Platform/GraphicsDeviceMonitor.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/SingleInstance.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace UI {

namespace {

// How long the system's sleep waits for the GUI thread's suspend work; logind lets a delay
// inhibitor hold the sleep back for 5 seconds by default.
constexpr std::chrono::seconds kSuspendWaitLimit{5};

}  // namespace

// A suspend handed to the GUI thread; the source's thread waits until it has run or the filter goes.
struct PlatformNativeEventFilter::SuspendHandOff {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    INativeEventHandler::SleepWait wait;

    void Finish(INativeEventHandler::SleepWait then = {}) {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        wait = std::move(then);
        finished.notify_all();
    }
};

PlatformNativeEventFilter::PlatformNativeEventFilter(std::weak_ptr<INativeEventHandler> handler,
                                                     std::unique_ptr<Qir::ISessionEventSource> source)
    : mHandler(std::move(handler)), mSource(std::move(source)) {}

PlatformNativeEventFilter::~PlatformNativeEventFilter() {
    if (mSource && mStarted) {
        {
            std::lock_guard<std::mutex> lock(mHandOffMutex);
            if (mPendingSuspend) {
                mPendingSuspend->Finish();
            }
        }
        mSource->Stop();
    }
}

void PlatformNativeEventFilter::Start() {
    const std::weak_ptr<INativeEventHandler> target = mHandler;
    if (!mActivation) {
        mActivation = std::make_unique<Util::InstanceActivationService>([target] {
            if (const auto locked = target.lock()) {
                locked->OnAppActivate();
            }
        });
    }
    if (!mDeviceMonitor) {
        mDeviceMonitor = std::make_unique<Util::GraphicsDeviceMonitor>([target](const std::string& devicePath) {
            Util::Log("Graphics devices changed (%s)\n", devicePath.c_str());
            if (const auto locked = target.lock()) {
                locked->OnDeviceChange();
            }
        });
    }
    if (mStarted || !mSource) {
        return;
    }
    using Event = Qir::ISessionEventSource::SessionEvent;
    mSource->SetSessionHandler([this](Event event) {
        switch (event) {
        case Event::PowerOff:
            Post(&INativeEventHandler::OnPowerOff);
            break;
        case Event::Lock:
            Post(&INativeEventHandler::OnSessionLock);
            break;
        case Event::Unlock:
            Post(&INativeEventHandler::OnSessionUnlock);
            break;
        }
    });
    mStarted =
        mSource->Start([this](bool sleeping) { sleeping ? SuspendAndWait() : Post(&INativeEventHandler::OnResume); });
}

void PlatformNativeEventFilter::Post(void (INativeEventHandler::*operation)()) {
    // Called on the source's thread: the handler runs on the GUI thread, when it still exists.
    const std::weak_ptr<INativeEventHandler> target = mHandler;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, operation] {
            if (const auto locked = target.lock()) {
                (locked.get()->*operation)();
            }
        },
        Qt::QueuedConnection);
}

void PlatformNativeEventFilter::SuspendAndWait() {
    // The source lets the system sleep when this returns: only after the GUI thread has stopped
    // the session and the bridge worker has released the area, or after the limit.
    const auto deadline = std::chrono::steady_clock::now() + kSuspendWaitLimit;
    const auto handOff = std::make_shared<SuspendHandOff>();
    {
        std::lock_guard<std::mutex> lock(mHandOffMutex);
        mPendingSuspend = handOff;
    }
    const std::weak_ptr<INativeEventHandler> target = mHandler;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, handOff] {
            if (const auto locked = target.lock()) {
                locked->OnSuspend();
                handOff->Finish(locked->SuspendedSessionWait());
            } else {
                handOff->Finish();
            }
        },
        Qt::QueuedConnection);
    INativeEventHandler::SleepWait wait;
    {
        std::unique_lock<std::mutex> lock(handOff->mutex);
        handOff->finished.wait_until(lock, deadline, [&] { return handOff->done; });
        wait = std::move(handOff->wait);
    }
    if (wait) {
        wait(deadline);
    }
    std::lock_guard<std::mutex> lock(mHandOffMutex);
    mPendingSuspend.reset();
}

void PlatformNativeEventFilter::NotifyRunningInstance() {
    if (!Util::RunningInstanceCameForward()) {
        Util::Log("The running instance did not answer the activation\n");
        Util::ReportUnansweringInstance();
    }
}

std::shared_ptr<NativeEventFilter> CreateNativeEventFilter(const std::weak_ptr<INativeEventHandler>& handler) {
    return std::make_shared<PlatformNativeEventFilter>(handler, std::make_unique<Qir::LogindSessionSource>());
}

}  // namespace UI

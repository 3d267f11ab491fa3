#include "Source/UI/App/TarvoApp.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Monitors/NetworkMonitor.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/DeviceLightingClient.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "Source/UI/App/PlatformAppHelpers.h"
#include "Source/UI/Settings.h"
#include "Source/UI/UserMessageManager.h"
#include "qirstream/facade/QirStream.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

namespace Corvane {

namespace {

constexpr size_t kEventApplicationForeground = 1;
constexpr size_t kEventApplicationBackground = 2;
constexpr size_t kEventApplicationSuspended = 6;
constexpr size_t kEventApplicationResumed = 7;

constexpr int kResumeDelayMs = 2000;
constexpr int kUnlockDelayMs = 5000;
constexpr int kNotificationCheckSeconds = 1800;

}  // namespace

void TarvoApp::OnSuspend() {
    TrackEvent(kEventApplicationSuspended);
    mSyncStoppedBeforePause = mSyncStopped;
    mResumeWaitsForBridge = false;
    if (!mSyncStopped) {
        Util::Log("Suspending: pause streaming...\n");
        SetStreaming(false, SyncReason::SessionSuspended, true, true);
    }
    Util::Log("Suspending: stop the timers...\n");
    if (mUserMessageManager != nullptr) {
        mUserMessageManager->StopNotificationCheck();
    }
    for (QTimer* timer : {mUpdateTimer, mLastCheckForUpdateTimer, mStatsTimer, mScreenSaverCheckTimer}) {
        if (timer != nullptr) {
            timer->stop();
        }
    }
    if (mDeviceLightingClient) {
        mDeviceLightingClient->Suspend();
    }
}

// The suspend's stop is queued to the bridge worker: the sleep waits until the worker has handled it.
UI::INativeEventHandler::SleepWait TarvoApp::SuspendedSessionWait() {
    const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
    const std::weak_ptr<qirstream::QirStream> stream = api ? api->GetStream() : nullptr;
    return [stream](std::chrono::steady_clock::time_point deadline) {
        if (const auto current = stream.lock()) {
            current->WaitForRequestsUntil(deadline);
        }
    };
}

void TarvoApp::OnResume() {
    TrackEvent(kEventApplicationResumed);
    if (mLastSyncReason != SyncReason::Automatic && (!mSyncStoppedBeforePause || mSyncStoppedByScreenSaver)) {
        QTimer::singleShot(kResumeDelayMs, this, [this] {
            ResumeInterruptedSession("Resuming: resume streaming...\n", SyncReason::SessionResumed);
        });
    }
    Util::Log("Resuming: restart the timers...\n");
    // The pump also delivers the start-up update check's result: it restarts even before the main
    // initialisation has run, or the start-up would never go on.
    if (mUpdateTimer != nullptr) {
        mUpdateTimer->start();
    }
    if (mInitialized) {
        if (mUserMessageManager != nullptr) {
            mUserMessageManager->StartNotificationCheck(kNotificationCheckSeconds, false);
        }
        for (QTimer* timer : {mLastCheckForUpdateTimer, mStatsTimer}) {
            if (timer != nullptr) {
                timer->start();
            }
        }
    }
    if (mDeviceLightingClient) {
        mDeviceLightingClient->Resume();
    }
}

void TarvoApp::ResumeInterruptedSession(const char* logLine, SyncReason reason) {
    if (mQuitting) {
        return;
    }
    Util::Log("%s", logLine);
    // When the bridge is not back yet, the session resumes when it returns within the window; so it
    // does when the wake's connect still runs, which would drop a start asked for meanwhile.
    StartResumeWindow();
    if (mConnected && !mConnectProcedureRunning) {
        ResumeSession(nullptr, reason);
    } else {
        mResumeWaitsForBridge = true;
    }
}

void TarvoApp::WatchNetworkReturn() {
    if (!mNetworkMonitor || !mCoreAccess) {
        return;
    }
    // The monitor reports on its own thread; the window opens on the GUI thread.
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    const auto executor = mCoreAccess->GetExecutor();
    mNetworkMonitor->AddCallbacks(
        [weakSelf, executor](bool, bool) {
            if (!executor) {
                return;
            }
            executor->QueueTask([weakSelf] {
                if (const auto self = weakSelf.lock()) {
                    self->OnNetworkReturned();
                }
            });
        },
        [](bool, bool) {});
}

// A wake often comes before the network (a Wi-Fi that joins again, a link that takes its time): the
// window in which the interrupted session resumes is counted again from the network's return, when
// the contact with the bridge can first succeed.
void TarvoApp::OnNetworkReturned() {
    if (mQuitting || !mResumeWaitsForBridge || mConnected || !mSyncStopped || mReconnectTimer == nullptr) {
        return;
    }
    Util::Log("The network is back: the interrupted session resumes if the bridge answers\n");
    StartResumeWindow();
}

void TarvoApp::OnPowerOff() {
    if (mTrayIcon != nullptr) {
        mTrayIcon->hide();
    }
    QTimer::singleShot(0, this, [] { QCoreApplication::quit(); });
}

void TarvoApp::OnSessionLock() {
    mSyncStoppedAtLock = mSyncStopped;
    if (!mSyncStopped && UIType::IsCaptureMode(mAppMode)) {
        Util::Log("Session lock: suspend streaming...\n");
        SetStreaming(false, SyncReason::SessionLocked, true, true);
    }
    if (mScreenSaverCheckTimer != nullptr) {
        mScreenSaverCheckTimer->stop();
    }
    if (mDeviceLightingClient) {
        mDeviceLightingClient->OnSessionLock();
    }
}

void TarvoApp::OnSessionUnlock() {
    if (UIType::IsCaptureMode(mAppMode) && (!mSyncStoppedAtLock || mSyncStoppedByScreenSaver)) {
        ClearUserMessage(AppMessage::ErrorAccessDenied);
        if (mLastSyncReason != SyncReason::Automatic) {
            QTimer::singleShot(kUnlockDelayMs, this, [this] {
                ResumeInterruptedSession("Session unlock: resume streaming...\n", SyncReason::SessionUnlocked);
            });
        }
    }
    if (mDeviceLightingClient) {
        mDeviceLightingClient->OnSessionUnlock();
    }
}

void TarvoApp::OnAppActivate() {
    QWindow* forward = nullptr;
    if (mShowSplash) {
        forward = mSplashWindow;
    } else if (mShowAppUpdateWindow) {
        forward = mAppUpdateWindow;
    } else if (mAnalyticsClient && mMainWindow) {
        if (!mApplicationActive) {
            mApplicationActive = true;
            emit ApplicationActiveChanged();
            TrackEvent(kEventApplicationForeground);
        }
        // Showing the window may have brought the splash or the update window back first.
        if (!mShowSplash && !mShowAppUpdateWindow) {
            forward = mMainWindow;
        }
    }
    if (forward != nullptr) {
        if (!forward->isVisible()) {
            forward->show();
        }
        forward->raise();
        forward->requestActivate();
    }
    ActivateApplication(forward);
}

void TarvoApp::OnDeviceChange() {
    if (mSettings) {
        mSettings->UpdateAdapterList();
    }
}

void TarvoApp::OnApplicationStateChange(Qt::ApplicationState aApplicationState) {
    const bool active = aApplicationState == Qt::ApplicationActive;
    if (active == mApplicationActive) {
        return;
    }
    mApplicationActive = active;
    emit ApplicationActiveChanged();
    TrackEvent(active ? kEventApplicationForeground : kEventApplicationBackground);
}

void TarvoApp::OnCheckScreenSaver() {
    if (!mSyncStoppedByScreenSaver || Util::IsScreenSaverRunning()) {
        return;
    }
    SetStreaming(true, SyncReason::ScreenSaverStopped, true, true);
    if (mScreenSaverCheckTimer != nullptr) {
        mScreenSaverCheckTimer->stop();
    }
}

}  // namespace Corvane

#include "Source/UI/TarvoApp.h"

#include "Source/Config/Configuration.h"
#include "Source/Light/IGraphicsLightSynchronizer.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/UI/AppUtil.h"

#include <QAction>
#include <QTimer>

#include <algorithm>

namespace Corvane {

namespace {

// The capture interval of the selected performance level, 16 ms when the lists do not say.
int CaptureIntervalMs(Corvane::Config::Configuration& configuration) {
    const auto& intervals = configuration.GetAppConfig().GetPollingInterval();
    const unsigned level = configuration.GetCoreConfig().GetTrimeanSamplesDefault();
    if (level < intervals.Size()) {
        return static_cast<int>(std::max(1u, intervals[level].Get()));
    }
    return 16;
}

}  // namespace

// Core callbacks.

void TarvoApp::OnAudioError(int code) {
    Util::Log("Audio capture unavailable (code %d)\n", code);
}

// Sync sessions.

void TarvoApp::SetStreaming(bool on, SyncReason reason, bool /*async*/, bool /*notify*/) {
    const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
    const auto capturer = mCoreAccess ? mCoreAccess->GetScreenCapturer() : nullptr;
    if (on) {
        if (!mSyncStopped || mQuitting || !UIType::IsCaptureMode(mAppMode) || !api || !capturer ||
            !mGraphicsLightSynchronizer || api->GetSelectedAreaIndex() < 0) {
            return;
        }
        std::vector<Util::Display> displays;
        Util::GetDisplays(displays, mCoreAccess);
        const auto error = capturer->SetDisplays(displays);
        if (error != ScreenCapture::None) {
            Util::Log("Unable to capture the displays (error %d)\n", static_cast<int>(error));
            return;
        }
        const int interval = CaptureIntervalMs(*mConfiguration);
        mGraphicsLightSynchronizer->SetMode(GetAppModeName(mAppMode));
        api->Activate(true);
        const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
        const auto executor = mCoreAccess->GetExecutor();
        capturer->Start(interval, {}, [weakSelf, executor](ScreenCapture::CaptureError captureError) {
            executor->QueueTask([weakSelf, captureError] {
                if (const auto self = weakSelf.lock()) {
                    self->SetStreaming(false, CaptureErrorToSyncReason(static_cast<int32_t>(captureError)));
                }
            });
        });
        mGraphicsLightSynchronizer->Start();
        if (!capturer->IsAsync()) {
            mCaptureTimer->start(interval);
        }
        mSyncStartTime = std::chrono::steady_clock::now();
    } else {
        if (mSyncStopped) {
            return;
        }
        mCaptureTimer->stop();
        if (mGraphicsLightSynchronizer) {
            mGraphicsLightSynchronizer->Stop();
        }
        if (capturer) {
            capturer->Stop();
        }
        if (api) {
            // Waits, so that the bridge has released the area before the program goes on.
            api->Deactivate(false);
        }
    }
    mSyncStopped = !on;
    mLastSyncReason = reason;
    Util::Log("Light sync %s (%s)\n", on ? "started" : "stopped", GetSyncReasonName(reason).c_str());
    emit StreamingChanged();
    emit AppUtil::Instance().StreamingChanged(on);
    if (mStartSyncAction != nullptr) {
        mStartSyncAction->setEnabled(mConnected && mSyncStopped);
        mStopSyncAction->setEnabled(mConnected && !mSyncStopped);
    }
}

void TarvoApp::SetAppMode(UIType::AppMode mode) {
    // Not built yet.
    if (mAppMode == mode) {
        return;
    }
    mAppMode = mode;
    emit AppModeChanged();
}

void TarvoApp::SetPreset(int preset) {
    // Not built yet.
    if (mPreset == preset) {
        return;
    }
    mPreset = preset;
    emit PresetChanged();
}

void TarvoApp::ApplyLastSyncMode() {
    // Not built yet.
}

AppLogWhitelist::Entry TarvoApp::GetForegroundApp() {
    // Not built yet.
    return {};
}

AppLogWhitelist::Entry TarvoApp::GetMostUsedApp() {
    // Not built yet.
    return {};
}

bool TarvoApp::IsFilteredApp(const Util::Process&, std::string&) {
    // Not built yet.
    return false;
}

// Screen capture and overlay.

void TarvoApp::OnScreenCapture() {
    if (mQuitting) {
        return;
    }
    if (const auto capturer = mCoreAccess->GetScreenCapturer()) {
        capturer->Capture({});
    }
}

void TarvoApp::OnOverlayUpdate() {
    // Not built yet.
}

Util::TRect<int> TarvoApp::GetCaptureZone() {
    return {};
}

void TarvoApp::SetCaptureZone(const Util::TRect<int>& zone) {
    // Not built yet.
    const bool wasReset = GetCaptureZoneResetted();
    mCaptureZone = zone;
    if (wasReset != GetCaptureZoneResetted()) {
        emit CaptureZoneResettedChanged();
    }
}

void TarvoApp::HandleCaptureError(int32_t) {
    // Not built yet.
}

void TarvoApp::SetAudioEnabled(bool enabled) {
    // Not built yet.
    if (mAudioEnabled == enabled) {
        return;
    }
    mAudioEnabled = enabled;
    emit AudioEnabledChanged();
}

void TarvoApp::SetAudioCaptureDriverNotLoaded(bool notLoaded) {
    // Not built yet.
    if (mAudioCaptureDriverNotLoaded == notLoaded) {
        return;
    }
    mAudioCaptureDriverNotLoaded = notLoaded;
    emit AudioCaptureDriverNotLoadedChanged();
}

}  // namespace Corvane

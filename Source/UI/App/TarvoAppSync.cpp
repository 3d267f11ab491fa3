#include "Source/UI/App/TarvoApp.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Audio/TimeHelpers.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Config/Configuration.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Sync/IAudioLightSynchronizer.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/DeviceLightingClient.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/IProcessExplorer.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "Source/Remote/BrightnessCurve.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/CaptureErrorActions.h"
#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/SceneCardController.h"
#include "Source/UI/Settings.h"
#include "Source/UI/UserMessageManager.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace Corvane {

namespace {

bool IsStreamedByAnotherApplication(const qirstream::Bridge& bridge, const qirstream::Group& area) {
    return area.IsActive() && area.GetOwner() != bridge.GetAppId();
}

using Message = qirstream::FeedbackMessage;

// Analytics events of sync sessions and capture.
constexpr size_t kEventSyncStartRequest = 17;
constexpr size_t kEventSyncStop = 18;
constexpr size_t kEventScreenCrop = 26;
constexpr size_t kEventExceptionHandled = 29;
constexpr size_t kEventNavScenes = 36;
constexpr size_t kEventNavGames = 37;
constexpr size_t kEventNavMusic = 38;
constexpr size_t kEventNavVideo = 39;
constexpr size_t kEventControlPreset = 59;
constexpr size_t kEventSyncStartSuccess = 19;
constexpr size_t kEventSyncStartFailed = 20;

constexpr unsigned kFeedbackSessionLimit = 5;
constexpr int kScreenSaverCheckMs = 2000;

// The mode as analytics names it.
const char* ModeText(int32_t mode) {
    switch (mode) {
    case UIType::Games:
        return "games";
    case UIType::Video:
        return "video";
    case UIType::Audio:
        return "music";
    default:
        return "scenes";
    }
}

// The capture interval of the selected performance level, 16 ms when the lists do not say.
int CaptureIntervalMs(Corvane::Config::Configuration& configuration) {
    const auto& intervals = configuration.GetAppConfig().GetPollingInterval();
    const unsigned level = configuration.GetCoreConfig().GetTrimeanSamplesDefault();
    if (level < intervals.Size()) {
        return static_cast<int>(std::max(1u, intervals[level].Get()));
    }
    return 16;
}

// The per-mode tables are indexed by the mode minus one (Games 0, Audio 1, Video 2).
unsigned LastSyncModeOf(int32_t mode) {
    return mode == UIType::Video ? 2u : mode == UIType::Audio ? 1u : 0u;
}

}  // namespace

// Core callbacks: the feedback listeners.

void TarvoApp::RegisterFeedbackListeners() {
    const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
    if (!api) {
        return;
    }
    const auto add = [&](Qir::FeedbackCallback callback, const FeedbackFilter& filter) {
        mFeedbackListeners.push_back(api->AddFeedbackListener(std::move(callback), filter.messageIds,
                                                              filter.requestTypes, filter.feedbackTypes));
    };
    const auto ids = [](int id) { return FeedbackFilter{MakeBitmask<64>(1, id), {}, {}}; };
    const auto activateIds = [](int id) {
        return FeedbackFilter{MakeBitmask<64>(1, id), MakeBitmask<32>(1, Message::REQUEST_TYPE_ACTIVATE), {}};
    };

    add([](const Message& message) { Util::Log("%s\n", message.GetDebugMessage().c_str()); }, {});
    add([](const Message& message) { Util::Log("%s\n", message.GetUserMessage().c_str()); },
        FeedbackFilter{{}, {}, MakeBitmask<2>(1, Message::FEEDBACK_TYPE_USER)});
    add([this](const Message& message) { OnFormFeedback(message); },
        FeedbackFilter{MakeBitmask<64>(5, Message::ID_GROUPLIST_UPDATED, Message::ID_GROUP_LIGHTSTATE_UPDATED,
                                       Message::ID_LIGHTS_UPDATED, Message::ID_ZONELIST_UPDATED,
                                       Message::ID_FINISH_LOADING_BRIDGE_CONFIGURED),
                       {},
                       {}});
    add(
        [this](const Message&) {
            if (mSceneCardController != nullptr) {
                mSceneCardController->UpdateSceneCards();
            }
        },
        ids(Message::ID_ZONE_SCENELIST_UPDATED));
    add([this](const Message&) { mNoAreaAvailable = true; }, ids(Message::ID_NO_GROUP_AVAILABLE));
    // Another application streams to the selected area: the session being activated ends.
    add([this](const Message&) { SetStreaming(false, SyncReason::User, true, true); },
        activateIds(Message::ID_BRIDGE_BUSY));
    // The area to be activated is gone (another application deleted it): the session cannot begin.
    add([this](const Message&) { SetStreaming(false, SyncReason::User, true, true); },
        FeedbackFilter{MakeBitmask<64>(2, Message::ID_NO_GROUP_AVAILABLE, Message::ID_SELECT_GROUP),
                       MakeBitmask<32>(1, Message::REQUEST_TYPE_ACTIVATE),
                       {}});
    // The bridge has no area left at all: the window says so where it shows the start's errors.
    add([this](const Message&) { ShowUserMessage(AppMessage::ErrorNoEntertainmentArea, false); },
        activateIds(Message::ID_NO_GROUP_AVAILABLE));
    add([this](const Message&) { ClearUserMessage(AppMessage::ErrorNoEntertainmentArea); },
        activateIds(Message::ID_STREAMING_CONNECTED));
    add([this](const Message&) { LeaveUnsupportedBridge(4); }, ids(Message::ID_INVALID_MODEL));
    add([this](const Message&) { LeaveUnsupportedBridge(5); }, ids(Message::ID_INVALID_VERSION));
    add([this](const Message&) { ReportSyncStartSucceeded(); }, activateIds(Message::ID_STREAMING_CONNECTED));
    add([this](const Message& message) { NoteStreamedArea(message); }, activateIds(Message::ID_STREAMING_CONNECTED));
    // The bridge could not be read for the start, or the stream did not come up.
    add([this](const Message&) { OnActivationFailed(); },
        FeedbackFilter{MakeBitmask<64>(2, Message::ID_BRIDGE_NOT_FOUND, Message::ID_FINISH_ACTIVATING_FAILED),
                       MakeBitmask<32>(1, Message::REQUEST_TYPE_ACTIVATE),
                       {}});
    // A music session started before its area was known (it came back on the bridge just then)
    // could not make its light source; now that the stream is up the area is, and it can.
    add(
        [this](const Message&) {
            if (!mSyncStopped && mAppMode == UIType::Audio && mAudioLightSynchronizer) {
                mAudioLightSynchronizer->Start();
            }
        },
        activateIds(Message::ID_STREAMING_CONNECTED));
    add([this](const Message& message) { ReportSyncStartFailed(message); },
        activateIds(Message::ID_FINISH_ACTIVATING_FAILED));
    add([this](const Message&) { RefreshBridgeList(); }, ids(Message::ID_BRIDGE_CHANGED));
}

void TarvoApp::RegisterConnectionListener() {
    if (const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr) {
        mFeedbackListeners.push_back(
            api->AddFeedbackListener([this](const Message& message) { OnConnectionFeedback(message); }, {}, {}, {}));
    }
}

void TarvoApp::OnFormFeedback(const qirstream::FeedbackMessage& message) {
    // While a session runs or a scene is edited, light-state updates do not rebuild the forms.
    const auto id = message.GetId();
    if (mSyncStopped && !mSceneEditing) {
        mRefreshFormPending = true;
    } else if (id == Message::ID_LIGHTS_UPDATED) {
        mRefreshFormPending = false;
    } else if (!mSceneEditing) {
        mRefreshFormPending = true;
    } else {
        mRefreshFormPending = id != Message::ID_GROUP_LIGHTSTATE_UPDATED;
    }
}

void TarvoApp::LeaveUnsupportedBridge(int32_t onboardingStep) {
    if (mOnboardingStep < 0) {
        return;
    }
    TakeContactOutcome(false);
    SetOnboardingStep(onboardingStep);
}

void TarvoApp::ReportSyncStartSucceeded() {
    if (!mAnalyticsClient) {
        return;
    }
    bool proxyUnreachable = false;
    int32_t unreachableLights = 0;
    const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
    const auto stream = api ? api->GetStream() : nullptr;
    if (const auto bridge = stream ? stream->GetActiveBridge() : nullptr) {
        proxyUnreachable = bridge->IsSelectedGroupProxyUnreachable();
        if (const auto lights = bridge->GetSelectedGroupLights()) {
            for (const auto& light : *lights) {
                unreachableLights += light && !light->IsReachable() ? 1 : 0;
            }
        }
    }
    const auto latency = static_cast<uint64_t>(Util::GetTimeMs()) - mStartRequestTime;
    mAnalyticsClient->TrackEvent(kEventSyncStartSuccess, {ModeText(mAppMode), proxyUnreachable, unreachableLights,
                                                          GetSyncReasonName(mLastSyncReason), latency});
}

void TarvoApp::ReportSyncStartFailed(const qirstream::FeedbackMessage& message) {
    if (!mAnalyticsClient) {
        return;
    }
    const int32_t failure = message.GetBridge() ? message.GetBridge()->GetLastInternalErrorCode() : 0;
    mAnalyticsClient->TrackEvent(kEventSyncStartFailed,
                                 {ModeText(mAppMode), GetSyncReasonName(mLastSyncReason), failure});
}

// User messages of sessions, capture and connection.

int32_t TarvoApp::MessageIndex(AppMessage message) const {
    switch (message) {
    case AppMessage::ErrorAccessDenied:
        return mErrorAccessDenied;
    case AppMessage::ErrorDesktopDuplicationLimit:
        return mErrorDesktopDuplicationLimit;
    case AppMessage::ErrorDesktopModeUnsupported:
        return mErrorDesktopModeUnsupported;
    case AppMessage::ErrorUnknown:
        return mErrorUnknown;
    case AppMessage::ErrorScreenRecordingDenied:
        return mErrorScreenRecordingDenied;
    case AppMessage::ErrorAudioConfigUnsupported:
        return mErrorAudioConfigUnsupported;
    case AppMessage::ErrorWrongAudioDriver:
        return mErrorWrongAudioDriver;
    case AppMessage::ErrorAudioCapture:
        return mErrorAudioCapture;
    case AppMessage::ErrorMicrophoneDenied:
        return mErrorMicrophoneDenied;
    case AppMessage::ErrorBridgeNotFound:
        return mErrorBridgeNotFound;
    case AppMessage::ErrorBridgeDisconnected:
        return mErrorBridgeDisconnected;
    case AppMessage::ErrorBridgeForgotThisComputer:
        return mErrorBridgeForgotThisComputer;
    case AppMessage::ErrorNoEntertainmentArea:
        return mErrorNoEntertainmentArea;
    case AppMessage::ErrorCannotConnect:
        return mErrorCannotConnect;
    case AppMessage::ErrorCannotConnectLocalNetwork:
        return mErrorCannotConnectLocalNetwork;
    case AppMessage::ErrorNVidiaProfile:
        return mErrorNVidiaProfile;
    case AppMessage::ErrorGraphicsPreference:
        return mErrorGraphicsPreference;
    case AppMessage::ErrorInternal:
        return mErrorInternal;
    case AppMessage::ErrorCaptureTimeout:
        return mErrorCaptureTimeout;
    case AppMessage::ErrorConnectionPoolExhausted:
        return mErrorConnectionPoolExhausted;
    case AppMessage::WarningLightsUnreachable:
        return mWarningLightsUnreachable;
    case AppMessage::WarningProtectedContent:
        return mWarningProtectedContent;
    case AppMessage::None:
        break;
    }
    return -1;
}

bool TarvoApp::IsNotificationWanted() const {
    const auto* window = mMainWindow.data();
    if (window != nullptr && window->isVisible() && window->isActive()) {
        return false;
    }
    const auto* preferences = mSettings != nullptr ? mSettings->GetGeneralPreferences() : nullptr;
    return preferences != nullptr && preferences->GetNotificationsEnabled();
}

void TarvoApp::ShowUserMessage(AppMessage message, bool log, const QStringList& arguments) {
    const int32_t index = MessageIndex(message);
    if (mUserMessageManager == nullptr || index < 0) {
        return;
    }
    const bool warning =
        message == AppMessage::WarningLightsUnreachable || message == AppMessage::WarningProtectedContent;
    if (warning) {
        mUserMessageManager->ShowWarningMessage(index, IsNotificationWanted(), arguments);
    } else {
        mUserMessageManager->ShowErrorMessage(index, IsNotificationWanted());
    }
    if (log) {
        const QString text =
            warning ? mUserMessageManager->GetWarningText(index) : mUserMessageManager->GetErrorText(index);
        Util::Log("%s\n", text.toUtf8().constData());
    }
}

void TarvoApp::ClearUserMessage(AppMessage message) {
    const int32_t index = MessageIndex(message);
    if (mUserMessageManager != nullptr && index >= 0) {
        mUserMessageManager->ClearErrorMessage(index);
    }
}

void TarvoApp::TrackEvent(size_t event, const std::vector<Analytics::EventArgument>& arguments) {
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(event, arguments);
    }
}

// Sync sessions.

void TarvoApp::SetStreaming(bool on, SyncReason reason, bool async, bool notify) {
    if (on == !mSyncStopped || (on && !mConnected) || mAppMode == UIType::Scenes) {
        return;
    }
    mSyncStopped = !on;
    mSyncStoppedByScreenSaver = false;
    mSessionResumedByItself = false;
    if (mScreenSaverCheckTimer != nullptr) {
        mScreenSaverCheckTimer->stop();
    }
    if (on) {
        StartSession(reason, async);
    } else {
        StopSession(reason, async);
    }
    Util::Log("Light sync %s (%s)\n", on ? "started" : "stopped", GetSyncReasonName(reason).c_str());
    if (notify) {
        emit StreamingChanged(reason);
        emit AppUtil::Instance().StreamingChanged(on);
    }
}

void TarvoApp::StartSession(SyncReason reason, bool async) {
    const auto bridge = ActiveBridgeRecord();
    const auto area = bridge ? bridge->FindSelectedGroup() : nullptr;
    mSessionAreaId = area ? area->GetId() : std::string();
    const auto api = mCoreAccess->GetQirAPI();
    if (api) {
        std::string unreachableLight;
        if (!api->AreSelectedAreaLightsReachable(unreachableLight)) {
            ShowUserMessage(AppMessage::WarningLightsUnreachable, false, {QString::fromStdString(unreachableLight)});
        }
        api->Activate(async);
    }
    const auto audioCapturer = mCoreAccess->GetAudioCapturer();
    if (mDeviceLightingClient) {
        mDeviceLightingClient->Start();
    }
    if (UIType::IsCaptureMode(mAppMode)) {
        StartScreenCapture();
    } else if (mAppMode == UIType::Audio) {
        if (audioCapturer) {
            audioCapturer->Start(true);
        }
        if (mAudioLightSynchronizer) {
            mAudioLightSynchronizer->Start();
        }
        mConfiguration->GetAppConfig().SetLastSyncMode(LastSyncModeOf(mAppMode));
    }
    CountSessionForFeedback();
    mStartRequestTime = static_cast<uint64_t>(Util::GetTimeMs());
    TrackEvent(kEventSyncStartRequest, {ModeText(mAppMode)});
    mSyncStartTime = std::chrono::steady_clock::now();
    mLastSyncReason = reason;
}

void TarvoApp::NoteStreamedArea(const qirstream::FeedbackMessage& message) {
    // The message's bridge is the one the stream came up on (the active one may be a newer object's).
    const auto& bridge = message.GetBridge();
    if (const auto area = bridge ? bridge->FindSelectedGroup() : nullptr) {
        mStreamedAreaId = area->GetId();
    }
}

void TarvoApp::OnActivationFailed() {
    if (mSyncStopped) {
        return;
    }
    const bool resumedByItself = mSessionResumedByItself;
    SetStreaming(false, SyncReason::User, true, true);
    if (resumedByItself) {
        // The next read of the bridge that succeeds resumes it, while its window is open.
        ReopenResumeWindow();
    }
}

void TarvoApp::StartResumeWindow() {
    const auto length = std::chrono::milliseconds(mConfiguration->GetAppConfig().GetReconnect());
    mResumeWindowEnd = std::chrono::steady_clock::now() + length;
    if (mReconnectTimer != nullptr) {
        mReconnectTimer->start(static_cast<int>(length.count()));
    }
}

void TarvoApp::ReopenResumeWindow() {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(mResumeWindowEnd - std::chrono::steady_clock::now());
    if (mReconnectTimer != nullptr && left.count() > 0) {
        mReconnectTimer->start(static_cast<int>(left.count()));
    }
}

void TarvoApp::StartScreenCapture() {
    const auto capturer = mCoreAccess->GetScreenCapturer();
    const int interval = CaptureIntervalMs(*mConfiguration);
    if (capturer) {
        HandDisplaysToCapturer(*capturer);
        const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
        const auto executor = mCoreAccess->GetExecutor();
        capturer->Start(interval, mCaptureZone, [weakSelf, executor](ScreenCapture::CaptureError code) {
            // Reported on the capture threads; handled on the GUI thread at the next pump tick.
            executor->QueueTask([weakSelf, code] {
                if (const auto self = weakSelf.lock()) {
                    self->HandleCaptureError(static_cast<int32_t>(code));
                }
            });
        });
    }
    if (mGraphicsLightSynchronizer) {
        mGraphicsLightSynchronizer->Start();
    }
    if (mCaptureTimer != nullptr && (!capturer || !capturer->IsAsync())) {
        mCaptureTimer->start(interval);
    }
    const auto audioCapturer = mCoreAccess->GetAudioCapturer();
    if (mGraphicsLightSynchronizer && mGraphicsLightSynchronizer->GetWithAudio() && audioCapturer) {
        audioCapturer->Start(false);
    }
    mConfiguration->GetAppConfig().SetLastSyncMode(LastSyncModeOf(mAppMode));
}

void TarvoApp::HandDisplaysToCapturer(ScreenCapture::IMultiScreenCapturer& capturer) {
    std::vector<Util::Display> displays;
    capturer.GetDisplays(displays);
    if (!displays.empty()) {
        return;
    }
    // No display was chosen yet (the settings screen chooses them): capture every display there is.
    Util::GetDisplays(displays, mCoreAccess);
    if (!displays.empty()) {
        capturer.SetDisplays(displays);
    }
}

void TarvoApp::StopCapture() {
    if (const auto capturer = mCoreAccess->GetScreenCapturer()) {
        capturer->Stop();
    }
    if (mCaptureTimer != nullptr) {
        mCaptureTimer->stop();
    }
    if (const auto audioCapturer = mCoreAccess->GetAudioCapturer()) {
        audioCapturer->Stop();
    }
    if (mGraphicsLightSynchronizer) {
        mGraphicsLightSynchronizer->Stop();
    }
    if (mAudioLightSynchronizer) {
        mAudioLightSynchronizer->Stop();
    }
}

void TarvoApp::CountSessionForFeedback() {
    auto& counters = mConfiguration->GetAppConfig().GetFeedback().GetFeedbackSyncSession();
    const size_t entry = static_cast<size_t>(mAppMode - 1);
    if (entry < counters.Size() && counters[entry].Get() < kFeedbackSessionLimit) {
        counters[entry].Set(counters[entry].Get() + 1);
    }
}

void TarvoApp::StopSession(SyncReason reason, bool async) {
    StopCapture();
    const auto api = mCoreAccess->GetQirAPI();
    // During a manual capture-area selection the stream stays active, so that it resumes at once.
    if (api && !(mOverlayTimer != nullptr && mOverlayTimer->isActive())) {
        api->Deactivate(async);
    }
    if (mDeviceLightingClient) {
        mDeviceLightingClient->Stop();
    }
    const auto app = GetMostUsedApp();
    mUnknownAppSamples = 0;

    double averageFps = 0.0;
    double slowdownRatio = 0.0;
    if (UIType::IsCaptureMode(mAppMode)) {
        if (mGraphicsLightSynchronizer) {
            averageFps = mGraphicsLightSynchronizer->GetAverageFps();
            slowdownRatio = mGraphicsLightSynchronizer->GetSlowdownRatio() * 100.0;
        }
    } else if (const auto audioCapturer = mCoreAccess->GetAudioCapturer()) {
        averageFps = audioCapturer->GetCaptureRate();
        slowdownRatio = audioCapturer->GetOverrunRatio() * 100.0;
    }
    const auto elapsed = std::chrono::steady_clock::now() - mSyncStartTime;
    const auto milliseconds =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1e9 * 1000.0);
    mLastSession = {milliseconds / 1000, averageFps, app.logName, app.logEnvironment, slowdownRatio};
    TrackEvent(kEventSyncStop,
               mLastSession.SyncStopArguments(GetSyncReasonName(reason), ModeText(mAppMode), mProtectedContentWarned));
    mProtectedContentWarned = false;

    if (reason == SyncReason::Disconnect) {
        StartResumeWindow();
    } else if (mReconnectTimer != nullptr) {
        mReconnectTimer->stop();
    }
    // The lights go back to normal control at the brightness the user streamed with, but never those
    // of an area that is gone or that another application streams to now.
    if (IsSessionAreaStillOurs()) {
        mSelectedArea.SetGroupBrightness(Brightness::GainToSlider(mSelectedArea.GetStreamingBrightness()), true);
        mSelectedArea.SetEnabled(true, true);
    }
}

std::shared_ptr<qirstream::Bridge> TarvoApp::ActiveBridgeRecord() const {
    const auto api = LightApi();
    const auto stream = api ? api->GetStream() : nullptr;
    return stream ? stream->GetActiveBridge() : nullptr;
}

bool TarvoApp::IsSessionAreaStillOurs() const {
    const auto bridge = ActiveBridgeRecord();
    // The area commands reach the selected area's lamps: it has to be the one the session began on.
    const auto area = bridge ? bridge->FindSelectedGroup() : nullptr;
    if (!area || mSessionAreaId.empty() || area->GetId() != mSessionAreaId) {
        return false;
    }
    return !IsStreamedByAnotherApplication(*bridge, *area);
}

bool TarvoApp::IsSelectedAreaAnotherApplications() const {
    const auto bridge = ActiveBridgeRecord();
    const auto area = bridge ? bridge->FindSelectedGroup() : nullptr;
    return area && IsStreamedByAnotherApplication(*bridge, *area);
}

void TarvoApp::SetAppMode(UIType::AppMode mode) {
    if (mode == mAppMode) {
        return;
    }
    if (mode == UIType::Audio && !mAudioEnabled) {
        // Without audio capture there is no Audio mode: the mode stays and nothing starts.
        Util::Log("Audio capture is unavailable: the app mode stays %s\n", GetAppModeName(mAppMode).c_str());
        emit AppModeChanged();
        return;
    }
    if (mReconnectTimer != nullptr) {
        mReconnectTimer->stop();
    }
    mResumeWaitsForBridge = false;
    const bool syncing = !mSyncStopped;
    StopCapture();
    const int32_t previous = mAppMode;
    mAppMode = mode;
    switch (mode) {
    case UIType::Scenes:
        if (syncing) {
            // The stop needs the mode the session ran in.
            mAppMode = previous;
            SetStreaming(false, SyncReason::User, true, true);
            mAppMode = UIType::Scenes;
        }
        if (mPreset != -1) {
            mPreset = -1;
            emit PresetChanged();
        }
        TrackEvent(kEventNavScenes);
        break;
    case UIType::Games:
    case UIType::Video:
        if (mGraphicsLightSynchronizer) {
            mGraphicsLightSynchronizer->SetMode(GetAppModeName(mode));
            SetPreset(static_cast<int>(mGraphicsLightSynchronizer->GetPreset()));
        }
        if (syncing) {
            StartScreenCapture();
        }
        TrackEvent(mode == UIType::Games ? kEventNavGames : kEventNavVideo);
        break;
    case UIType::Audio:
        SetPreset(static_cast<int>(mConfiguration->GetCoreConfig().GetAppMode().GetMusic().GetDefault()));
        if (syncing) {
            if (mAudioLightSynchronizer) {
                mAudioLightSynchronizer->Start();
            }
            if (const auto audioCapturer = mCoreAccess->GetAudioCapturer()) {
                audioCapturer->Start(true);
            }
            mConfiguration->GetAppConfig().SetLastSyncMode(LastSyncModeOf(mode));
        }
        TrackEvent(kEventNavMusic);
        break;
    }
    mConfiguration->GetCoreConfig().GetAppMode().SetDefault(GetAppModeName(mode));
    emit AppModeChanged();
}

void TarvoApp::SetPreset(int preset) {
    if (preset == mPreset) {
        return;
    }
    mPreset = preset;
    switch (mAppMode) {
    case UIType::Scenes:
        if (preset >= 0) {
            SceneDataObject* scene =
                mSceneCardController != nullptr ? mSceneCardController->GetScene(preset, mSelectedArea) : nullptr;
            if (scene != nullptr) {
                SceneCardData card = scene->GetData();
                ApplySceneCard(&card);
                TrackEvent(kEventControlPreset, {scene->GetLabel().toStdString()});
            } else {
                Util::Log("[TarvoApp::SetPreset] No scene card %d for the selected area\n", preset);
                mPreset = -1;
            }
        }
        break;
    case UIType::Audio:
        if (mAudioLightSynchronizer && preset >= 0) {
            mAudioLightSynchronizer->SetPreset(static_cast<unsigned>(preset));
        }
        break;
    default:
        if (mGraphicsLightSynchronizer && preset >= 0) {
            mGraphicsLightSynchronizer->SetPreset(static_cast<unsigned>(preset));
        }
        break;
    }
    emit PresetChanged();
}

void TarvoApp::ApplyLastSyncMode() {
    const unsigned last = mConfiguration->GetAppConfig().GetLastSyncMode();
    if (last == 1) {
        if (mAudioEnabled) {
            SetAppMode(UIType::Audio);
        }
    } else if (mVideoCaptureEnabled) {
        SetAppMode(last == 0 ? UIType::Games : UIType::Video);
    }
}

AppLogWhitelist::Entry TarvoApp::GetForegroundApp() {
    const auto explorer = mCoreAccess ? mCoreAccess->GetProcessExplorer() : nullptr;
    if (explorer) {
        Util::Process app;
        explorer->GetFrontmostApp(app);
        std::string processName;
        if (!IsFilteredApp(app, processName)) {
            return AppLogWhitelist::Instance().FirstMatch(app);
        }
    }
    AppLogWhitelist::Entry unknown;
    unknown.hitCount = mUnknownAppSamples;
    return unknown;
}

AppLogWhitelist::Entry TarvoApp::GetMostUsedApp() {
    // The choice also returns every count to 0 for the next session.
    return AppLogWhitelist::Instance().SessionChoice(mUnknownAppSamples);
}

bool TarvoApp::IsFilteredApp(const Util::Process& app, std::string& processName) {
    return AppLogWhitelist::Instance().IsFiltered(app, processName);
}

// Screen capture and overlay.

void TarvoApp::OnScreenCapture() {
    if (!mVideoCaptureEnabled || mQuitting) {
        return;
    }
    try {
        const auto capturer = mCoreAccess->GetScreenCapturer();
        const auto result = capturer ? capturer->Capture(GetCaptureZone()) : ScreenCapture::None;
        HandleCaptureError(static_cast<int32_t>(result));
    } catch (const std::exception& error) {
        Util::Log("Exception while trying to capture the screen: %s\n", error.what());
        TrackEvent(kEventExceptionHandled, {std::string(error.what())});
        HandleCaptureError(ScreenCapture::CaptureException);
    } catch (...) {
        Util::Log("Unknown exception while trying to capture screen\n");
        TrackEvent(kEventExceptionHandled, {"Unknown"});
        HandleCaptureError(ScreenCapture::CaptureException);
    }
}

void TarvoApp::HandleCaptureError(int32_t code) {
    using Kind = ScreenCaptureErrorAction::Kind;
    const auto action = DescribeScreenCaptureError(code);
    switch (action.kind) {
    case Kind::ClearErrors:
        ClearUserMessage(AppMessage::ErrorAccessDenied);
        ClearUserMessage(AppMessage::ErrorDesktopDuplicationLimit);
        return;
    case Kind::AccessDenied:
        if (Util::IsScreenSaverRunning()) {
            SetStreaming(false, *action.stopReason, true, true);
            mSyncStoppedByScreenSaver = true;
            if (mScreenSaverCheckTimer != nullptr) {
                mScreenSaverCheckTimer->start(kScreenSaverCheckMs);
            }
        } else {
            ShowUserMessage(action.message, false);
        }
        return;
    case Kind::ProtectedContent:
        if (!mProtectedContentWarned) {
            ShowUserMessage(action.message, true);
            mProtectedContentWarned = true;
        }
        return;
    case Kind::DisplayGone:
        Util::Log("%s", action.logLine);
        if (mSettings != nullptr) {
            mSettings->UpdateDisplayList(true);
        }
        return;
    case Kind::ResetDisplays:
        if (const auto capturer = mCoreAccess->GetScreenCapturer()) {
            std::vector<Util::Display> displays;
            capturer->GetDisplays(displays);
            capturer->SetDisplays(displays);
        }
        return;
    case Kind::Report:
        if (action.message != AppMessage::None) {
            ShowUserMessage(action.message, action.logLine == nullptr);
        }
        if (action.logLine != nullptr && action.logLine[0] != '\0') {
            Util::Log("%s", action.logLine);
        }
        if (action.stopReason) {
            SetStreaming(false, *action.stopReason, true, true);
        }
        return;
    }
}

void TarvoApp::OnOverlayUpdate() {
    if (!mCaptureZoneFuture.valid() ||
        mCaptureZoneFuture.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    const Util::TRect<int> zone = mCaptureZoneFuture.get();
    if (zone.Width() * zone.Height() == 0) {
        // Cancelled or nothing drawn: the session comes back as it was.
        if (!mSyncStoppedBeforePause) {
            SetStreaming(true, SyncReason::User, true, true);
        }
    } else {
        SetCaptureZone(zone);
        const auto app = GetForegroundApp();
        TrackEvent(kEventScreenCrop, {zone.x1, zone.y1, zone.x2, zone.y2, app.logName, app.logEnvironment});
        mFirstCropZone = true;
        emit FirstCropZoneChanged();
        Util::Log("Capturing: at: (%d, %d, %d, %d)\n", zone.x1, zone.y1, zone.x2, zone.y2);
        SetStreaming(true, SyncReason::User, true, true);
    }
    if (mOverlayTimer != nullptr) {
        mOverlayTimer->stop();
    }
}

Util::TRect<int> TarvoApp::GetCaptureZone() {
    return mCaptureZone;
}

void TarvoApp::SetCaptureZone(const Util::TRect<int>& zone) {
    if (zone == mCaptureZone) {
        return;
    }
    mCaptureZone = zone;
    if (const auto capturer = mCoreAccess ? mCoreAccess->GetScreenCapturer() : nullptr) {
        capturer->SetZone(zone);
    }
    emit CaptureZoneResettedChanged();
}

// Audio capture errors (core callback).

void TarvoApp::OnAudioError(int code) {
    const auto action = DescribeAudioCaptureError(code);
    if (action.stopSession) {
        SetStreaming(false, SyncReason::User, true, true);
    }
    if (action.clear != AppMessage::None) {
        ClearUserMessage(action.clear);
    }
    if (action.audioEnabled) {
        SetAudioEnabled(*action.audioEnabled);
    }
    if (action.driverNotLoaded) {
        SetAudioCaptureDriverNotLoaded(true);
    }
    if (action.show != AppMessage::None) {
        ShowUserMessage(action.show, true);
    }
}

void TarvoApp::SetAudioEnabled(bool enabled) {
    if (mAudioEnabled == enabled) {
        return;
    }
    mAudioEnabled = enabled;
    emit AudioEnabledChanged();
}

void TarvoApp::SetAudioCaptureDriverNotLoaded(bool notLoaded) {
    if (mAudioCaptureDriverNotLoaded == notLoaded) {
        return;
    }
    mAudioCaptureDriverNotLoaded = notLoaded;
    emit AudioCaptureDriverNotLoadedChanged();
}

}  // namespace Corvane

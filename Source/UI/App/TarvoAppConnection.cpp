#include "Source/UI/App/TarvoApp.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Audio/TimeHelpers.h"
#include "Source/Backend/IOnlineServices.h"
#include "Source/Backend/IUpdateClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/NetworkInfo.h"
#include "Source/UI/ConnectionFeedbackRoute.h"
#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/SceneCardController.h"
#include "Source/UI/Settings.h"
#include "Source/UI/StartupSync.h"
#include "qirstream/facade/QirStream.h"
#include "qirstream/model/FeedbackMessage.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace Corvane {

namespace {

using Message = qirstream::FeedbackMessage;

constexpr size_t kEventConnectingStart = 8;
constexpr size_t kEventConnectingFailed = 9;
constexpr size_t kEventConnectingSuccess = 10;
constexpr size_t kEventConnectingDisconnected = 11;
constexpr size_t kEventConnectingReconnected = 12;
constexpr size_t kEventConnectingAuthorized = 13;
constexpr size_t kEventConnectingRetrievingSmall = 14;
constexpr size_t kEventConnectingRetrievingFull = 15;
constexpr size_t kEventConnectingFailedRetrieving = 16;

constexpr int kUpgradePatch = 2;
constexpr int kWhatsNewDelayMs = 1000;

bool IsConnectProcedure(int32_t requestType) {
    return requestType >= Message::REQUEST_TYPE_CONNECT && requestType <= Message::REQUEST_TYPE_CONNECT_NEW;
}

}  // namespace

void TarvoApp::OnConnectionFeedback(const qirstream::FeedbackMessage& message) {
    if (mQuitting) {
        return;
    }
    const auto route =
        RouteConnectionFeedback(message.GetFeedbackType(), message.GetRequestType(), message.GetId(), mConnected);
    switch (route.step) {
    case ConnectionStep::None:
        return;
    case ConnectionStep::PushLink:
        OnPushLinkRequested(message);
        return;
    case ConnectionStep::StreamingDisconnected:
        SetStreaming(false, SyncReason::Disconnect, true, true);
        return;
    case ConnectionStep::SelectGroup:
        OnSelectGroupRequested(message.GetRequestType());
        return;
    case ConnectionStep::NoBridgeFound:
        if (mBridgesFound != 0) {
            UpdateBridgeCount(0);
        }
        mFirstConnection = false;
        ReportConnectFailure(route.failureReason, message);
        return;
    case ConnectionStep::ConnectFailure:
        ReportConnectFailure(route.failureReason, message);
        return;
    case ConnectionStep::InternalError:
        SetStreaming(false, SyncReason::User, true, true);
        ShowUserMessage(AppMessage::ErrorInternal, false);
        if (message.GetRequestType() != Message::REQUEST_TYPE_ACTIVATE) {
            ReportConnectFailure(route.failureReason, message);
        }
        return;
    case ConnectionStep::ReadyToStart:
        mRefreshFormPending = true;
        ResumeWithinWindow();
        return;
    case ConnectionStep::BridgeReconnected:
        TrackEvent(kEventConnectingReconnected);
        if (mSceneCardController != nullptr) {
            mSceneCardController->UpdateSceneModels();
        }
        TakeContactOutcome(true);
        return;
    case ConnectionStep::Disconnection:
        OnBridgeDisconnected(message);
        return;
    case ConnectionStep::ConnectionPoolExhausted:
        ShowUserMessage(AppMessage::ErrorConnectionPoolExhausted, false);
        return;
    case ConnectionStep::ProcedureStarted:
        mConnectProcedureRunning = IsConnectProcedure(message.GetRequestType());
        mStartRequestTime = static_cast<uint64_t>(Util::GetTimeMs());
        TrackEvent(kEventConnectingStart);
        return;
    case ConnectionStep::NoBridgeConfigured:
        mNoBridgeConfigured = true;
        return;
    case ConnectionStep::StartSearching:
        mSearching = true;
        emit SearchingChanged();
        if (mBridgesFound != -1) {
            mBridgesFound = -1;
            emit BridgesFoundChanged();
        }
        mNoAreaAvailable = false;
        return;
    case ConnectionStep::NoBridgesFound:
        if (mBridgesFound != 0) {
            mBridgesFound = 0;
            EndSearching();
            emit BridgesFoundChanged();
        }
        return;
    case ConnectionStep::BridgesFound:
        UpdateBridgeCount(CountFoundBridges(message));
        return;
    case ConnectionStep::Authorized:
        if (mNoBridgeConfigured) {
            mNoBridgeConfigured = false;
            TrackEvent(kEventConnectingAuthorized);
        }
        return;
    case ConnectionStep::RetrievingSmall:
        TrackEvent(kEventConnectingRetrievingSmall);
        return;
    case ConnectionStep::RetrievingFull:
        TrackEvent(kEventConnectingRetrievingFull);
        return;
    case ConnectionStep::RetrievingFailed:
        TrackEvent(kEventConnectingFailedRetrieving);
        return;
    case ConnectionStep::Success:
        OnConnectionSucceeded(message);
        return;
    case ConnectionStep::Completion:
        OnConnectionCompleted(message);
        return;
    case ConnectionStep::ProcedureFinished:
        mConnectProcedureRunning = false;
        SelectAreaLeftForTheConnection();
        OnConnectFinished();
        return;
    case ConnectionStep::SessionRequestFinished:
        OnSessionRequestFinished(message);
        return;
    }
}

void TarvoApp::OnSessionRequestFinished(const qirstream::FeedbackMessage& message) {
    // The bridge connection runs one procedure at a time and drops a start or stop that comes while
    // another runs (a stop also while the stream is still being started). After a quick stop and
    // start the finished procedure may therefore not be the last one asked for. A start asked for
    // again needs the bridge connected; a stop does not: a start that the bridge carried out for a
    // session the program has stopped meanwhile (the bridge found lost, a wake's failed connect)
    // would leave the area claimed with nothing streamed to it.
    const bool wanted = !mSyncStopped;
    const bool finishedStart = message.GetRequestType() == Message::REQUEST_TYPE_ACTIVATE;
    const bool keptForAreaSelection = mOverlayTimer != nullptr && mOverlayTimer->isActive();
    if (finishedStart == wanted || (wanted && !mConnected) || keptForAreaSelection) {
        return;
    }
    const auto api = mCoreAccess->GetQirAPI();
    const auto stream = api ? api->GetStream() : nullptr;
    if (!stream || stream->IsBridgeStreaming() == wanted) {
        return;
    }
    Util::Log("Stream %s again: a request came while the bridge was busy\n", wanted ? "started" : "stopped");
    if (wanted) {
        api->Activate(true);
    } else {
        api->Deactivate(true);
    }
}

void TarvoApp::OnPushLinkRequested(const qirstream::FeedbackMessage& message) {
    const auto& bridges = message.GetBridgeList();
    const int32_t listed = bridges ? static_cast<int32_t>(bridges->size()) : 0;
    if (message.GetRequestType() == Message::REQUEST_TYPE_CONNECT_IP) {
        UpdateBridgeCount(listed);
    }
    // Asked outside a new-bridge search, the push-link button pairs a known bridge again.
    if (message.GetRequestType() != Message::REQUEST_TYPE_CONNECT_NEW && bridges) {
        for (const auto& bridge : *bridges) {
            if (bridge && std::find(mBridgesToPairAgain.begin(), mBridgesToPairAgain.end(), bridge->GetId()) ==
                              mBridgesToPairAgain.end()) {
                mBridgesToPairAgain.push_back(bridge->GetId());
            }
        }
    }
    // The connection flow pairs its own known bridge again: the bridge answered and refused the key.
    const bool keyRefused = message.GetRequestType() == Message::REQUEST_TYPE_INTERNAL;
    if (keyRefused) {
        OnKeyRefused();
    }
    if (mOnboardingStep != -1) {
        // The onboarding screens show the push-link step themselves.
        mFirstConnection = false;
        return;
    }
    UpdateBridgeCount(listed);
    const auto api = mCoreAccess->GetQirAPI();
    if (mFirstConnection && !keyRefused) {
        if (mConfiguration->GetCoreConfig().GetUseSimulator()) {
            mFirstConnection = false;
            return;
        }
        if (api && api->GetKnownBridgeCount() > 0) {
            // A known bridge that asks to be paired again at start-up is not the one the user has.
            ShowUserMessage(AppMessage::ErrorBridgeNotFound, false);
            if (const auto stream = api->GetStream()) {
                stream->Abort();
            }
            mFirstConnection = false;
            return;
        }
    }
    FitMainWindowToScreen();
    mConnectToNewBridge = true;
    emit ConnectToNewBridgeChanged(true);
    SetOnboardingStep(2);
    mFirstConnection = false;
}

void TarvoApp::OnKeyRefused() {
    Util::Log("The bridge no longer knows this computer: the link button pairs it again\n");
    TakeContactOutcome(false);
    ClearUserMessage(AppMessage::ErrorBridgeDisconnected);
    // The push-link page shows this error in place of its own text.
    ShowUserMessage(AppMessage::ErrorBridgeForgotThisComputer, false);
}

void TarvoApp::OnSelectGroupRequested(int32_t requestType) {
    if (!mConfiguration->GetCoreConfig().GetUseSimulator()) {
        if (mOnboardingStep == -1) {
            SetStreaming(false, SyncReason::User, true, true);
            mChooseEntertainmentArea = true;
            emit ChooseEntertainmentAreaChanged();
        }
        return;
    }
    if (IsConnectProcedure(requestType)) {
        // Until the connecting procedure has ended, the light API has not built its area list from
        // what the bridge sent, and the bridge connection drops a selection asked for meanwhile.
        mSelectAreaWhenConnected = true;
        return;
    }
    SelectFirstArea();
}

void TarvoApp::SelectAreaLeftForTheConnection() {
    if (std::exchange(mSelectAreaWhenConnected, false) && mConfiguration->GetCoreConfig().GetUseSimulator()) {
        SelectFirstArea();
    }
}

void TarvoApp::SelectFirstArea() {
    const auto api = mCoreAccess->GetQirAPI();
    if (!api) {
        return;
    }
    api->SelectArea(0, false);
    const auto stream = api->GetStream();
    const auto bridge = stream ? stream->GetActiveBridge() : nullptr;
    const bool failed = !bridge || bridge->GetStatus() == qirstream::BRIDGE_INVALID_GROUP_SELECTED ||
                        bridge->GetSelectedGroup() == "___NO_SELECTED_GROUP___" || api->GetCurrentAreaIndex() == -1;
    if (failed) {
        Util::Log("Group selection didn't work!\n");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        api->SelectArea(0, false);
    } else {
        Util::Log("Group selected.\n");
    }
}

void TarvoApp::ReportConnectFailure(const std::string& reason, const qirstream::FeedbackMessage& message) {
    const auto& bridge = message.GetBridge();
    const int httpError = bridge ? bridge->GetLastHttpErrorCode() : 0;
    const int httpStatus = bridge ? bridge->GetLastHttpStatusCode() : 0;
    TrackEvent(kEventConnectingFailed,
               {reason, Util::GetLocalIPAddress(), GetHttpErrorName(static_cast<uint32_t>(httpError)), httpStatus});
}

void TarvoApp::OnBridgeDisconnected(const qirstream::FeedbackMessage& message) {
    if (!mConnected) {
        return;
    }
    ShowUserMessage(AppMessage::ErrorBridgeDisconnected, false);
    const auto& bridge = message.GetBridge();
    TrackEvent(kEventConnectingDisconnected,
               {GetHttpErrorName(static_cast<uint32_t>(bridge ? bridge->GetLastHttpErrorCode() : 0)),
                bridge ? bridge->GetLastHttpStatusCode() : 0, bridge ? bridge->GetLastCurlCode() : 0});
    TakeContactOutcome(false);
}

void TarvoApp::DropConnection() {
    mConnected = false;
    EndSearching();
    SetStreaming(false, SyncReason::User, true, true);
    emit ConnectedChanged();
}

void TarvoApp::TakeContactOutcome(bool reached) {
    if (!reached) {
        if (mConnected) {
            DropConnection();
        }
        return;
    }
    if (!mConnected) {
        mRefreshFormPending = true;
    }
    SetConnected(true);
    mResumeWaitsForBridge = false;
}

void TarvoApp::OnConnectionSucceeded(const qirstream::FeedbackMessage& message) {
    const auto& bridge = message.GetBridge();
    // A bridge that answered this contact is found, whatever an earlier attempt's search found (a
    // wake's connect that found nothing before the network came back).
    const bool reached = bridge && bridge->IsConnected();
    if (reached && mBridgesFound <= 0) {
        UpdateBridgeCount(1);
    }
    if (mBridgesFound <= 0) {
        ShowUserMessage(AppMessage::ErrorCannotConnectLocalNetwork, false);
        EndSearching();
        return;
    }
    if (!reached) {
        // An attempt that ended without reaching the bridge (it did not answer, or it asks to be
        // paired) is no connection, whatever an earlier attempt found.
        EndSearching();
        return;
    }
    TrackEvent(kEventConnectingSuccess, {static_cast<uint64_t>(Util::GetTimeMs()) - mStartRequestTime});
    Util::Log("Connected to bridge with ip: %s\n", bridge ? bridge->GetIpAddress().c_str() : "");
    mRefreshFormPending = true;
    if (mReconnectTimer != nullptr && mReconnectTimer->isActive()) {
        TrackEvent(kEventConnectingReconnected);
    }
    TakeContactOutcome(true);
}

void TarvoApp::OnConnectionCompleted(const qirstream::FeedbackMessage& message) {
    const auto& bridge = message.GetBridge();
    const auto api = mCoreAccess->GetQirAPI();
    const auto stream = api ? api->GetStream() : nullptr;
    if (message.GetRequestType() == Message::REQUEST_TYPE_SET_MANUAL_BRIDGE && bridge &&
        QString::fromStdString(bridge->GetId()) != mRequestedBridgeId && stream) {
        if (const auto known = stream->GetKnownBridges()) {
            for (const auto& candidate : *known) {
                if (candidate && QString::fromStdString(candidate->GetId()) == mRequestedBridgeId &&
                    candidate->GetIpAddress() != mRequestedBridgeIp) {
                    // The SDK reached another bridge than the one chosen: choose it again.
                    const QString id = mRequestedBridgeId;
                    QTimer::singleShot(0, this, [this, id] { SelectBridge(id); });
                    return;
                }
            }
        }
    }
    if (mAnalyticsClient) {
        mAnalyticsClient->UpdateGroupProperties(-1);
    }
    OnConnectionSucceeded(message);
}

int32_t TarvoApp::CountFoundBridges(const qirstream::FeedbackMessage& message) {
    const auto& found = message.GetBridgeList();
    if (!found) {
        return 0;
    }
    if (message.GetRequestType() != Message::REQUEST_TYPE_CONNECT_NEW) {
        return static_cast<int32_t>(found->size());
    }
    int32_t count = 0;
    for (const auto& bridge : *found) {
        count += bridge && IsPairedAlready(bridge->GetId()) ? 0 : 1;
    }
    const auto api = mCoreAccess->GetQirAPI();
    const auto stream = api ? api->GetStream() : nullptr;
    if (count == 0 && stream) {
        // Only bridges the program has already: nothing new to pair with.
        stream->AbortAsync();
    }
    return count;
}

bool TarvoApp::IsPairedAlready(const std::string& id) {
    if (std::find(mBridgesToPairAgain.begin(), mBridgesToPairAgain.end(), id) != mBridgesToPairAgain.end()) {
        return false;
    }
    const auto api = mCoreAccess->GetQirAPI();
    const auto stream = api ? api->GetStream() : nullptr;
    const auto known = stream ? stream->GetKnownBridges() : nullptr;
    return known && std::any_of(known->begin(), known->end(),
                                [&](const auto& candidate) { return candidate && candidate->GetId() == id; });
}

void TarvoApp::UpdateBridgeCount(int32_t count) {
    if (count == mBridgesFound) {
        return;
    }
    mBridgesFound = count;
    if (count >= 0) {
        EndSearching();
    }
    emit BridgesFoundChanged();
}

void TarvoApp::EndSearching() {
    if (mSearching) {
        mSearching = false;
        emit SearchingChanged();
    }
}

void TarvoApp::SetConnected(bool connected) {
    if (connected == mConnected) {
        if (connected) {
            ResumeWithinWindow();
        }
        return;
    }
    mConnected = connected;
    EndSearching();
    if (connected) {
        ResumeWithinWindow();
        mFirstConnection = false;
        mBridgesToPairAgain.clear();
        for (const auto message :
             {AppMessage::ErrorBridgeNotFound, AppMessage::ErrorBridgeDisconnected,
              AppMessage::ErrorBridgeForgotThisComputer, AppMessage::ErrorCannotConnect,
              AppMessage::ErrorCannotConnectLocalNetwork, AppMessage::ErrorConnectionPoolExhausted}) {
            ClearUserMessage(message);
        }
    } else {
        SetStreaming(false, SyncReason::User, true, true);
    }
    emit ConnectedChanged();
}

void TarvoApp::ResumeWithinWindow() {
    if (mConnected && mSyncStopped && mReconnectTimer != nullptr && mReconnectTimer->isActive()) {
        ResumeSession("Resuming streaming to recently disconnected bridge.\n", SyncReason::User);
    }
}

TarvoApp::ResumeVerdict TarvoApp::JudgeResume() const {
    const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
    const auto stream = api ? api->GetStream() : nullptr;
    if (!stream) {
        return ResumeVerdict::Resume;
    }
    const auto bridge = stream->GetActiveBridge();
    // Below this status the bridge has not been read in full since the connection was made.
    if (!bridge || bridge->GetStatus() < qirstream::BRIDGE_NO_GROUP_AVAILABLE) {
        return ResumeVerdict::AwaitRead;
    }
    const auto selected = bridge->FindSelectedGroup();
    if (!selected || (!mStreamedAreaId.empty() && selected->GetId() != mStreamedAreaId)) {
        return ResumeVerdict::AreaGone;
    }
    if (selected->IsActive() && selected->GetOwner() != bridge->GetAppId()) {
        return ResumeVerdict::AreaTaken;
    }
    return ResumeVerdict::Resume;
}

void TarvoApp::ResumeSession(const char* logLine, SyncReason reason) {
    switch (JudgeResume()) {
    case ResumeVerdict::AwaitRead:
        // The next read of the bridge that succeeds decides, while the window is open.
        ReopenResumeWindow();
        return;
    case ResumeVerdict::AreaGone:
        Util::Log("Sync does not resume: the entertainment area it streamed to is gone\n");
        OnReconnectEnded();
        mRefreshFormPending = true;
        return;
    case ResumeVerdict::AreaTaken:
        Util::Log("Sync does not resume: another application streams to the entertainment area now\n");
        OnReconnectEnded();
        return;
    case ResumeVerdict::Resume:
        break;
    }
    OnReconnectEnded();
    if (logLine != nullptr) {
        Util::Log("%s", logLine);
    }
    SetStreaming(true, reason, true, true);
    mSessionResumedByItself = !mSyncStopped;
}

void TarvoApp::OnConnectFinished() {
    if (!mConnected || mConnectFinishedHandled) {
        // A first procedure that ends unconnected (the bridge not reachable yet at login) keeps the
        // start-up actions for the first one that connects.
        return;
    }
    mConnectFinishedHandled = true;
    RunStartupActions();
    FetchReleaseNotes();
}

void TarvoApp::RunStartupActions() {
    const auto* preferences = mSettings != nullptr ? mSettings->GetGeneralPreferences() : nullptr;
    const bool startSync = preferences != nullptr ? preferences->GetStartSyncAtStartup()
                                                  : mConfiguration->GetAppConfig().GetStartSyncAtStartup();
    if (startSync) {
        const int32_t startupMode = preferences != nullptr
                                        ? preferences->GetSyncStartupMode()
                                        : static_cast<int32_t>(mConfiguration->GetAppConfig().GetSyncStartupMode());
        const auto plan = PlanStartupSync(startupMode, mAppMode, mVideoCaptureEnabled, mAudioEnabled);
        if (plan.mode) {
            SetAppMode(static_cast<UIType::AppMode>(*plan.mode));
        }
        if (plan.start) {
            SetStreaming(true, SyncReason::Automatic, true, true);
        }
        return;
    }
    const bool lightsOn = preferences != nullptr ? preferences->GetTurnOnLightsAtStartup()
                                                 : mConfiguration->GetAppConfig().GetTurnOnLightsAtStartup();
    if (lightsOn) {
        mStartupScenePending = true;
    }
}

void TarvoApp::FetchReleaseNotes() {
    const auto client = mOnlineServices ? mOnlineServices->GetUpdateClient() : nullptr;
    if (!client) {
        return;
    }
    if (mConfiguration->GetVersionComparison() <= kUpgradePatch && !(mTestMode && !client->IsReleaseChannel())) {
        return;
    }
    const std::string supportCode =
        mConfiguration->GetAppConfig().GetBetaUser() && mAnalyticsClient ? mAnalyticsClient->GetDeviceId() : "";
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    const auto executor = mCoreAccess->GetExecutor();
    client->FetchReleaseNotes(
        [weakSelf, executor](const std::string& text) {
            // On the backend's thread: only the text is stored here; the rest happens on the GUI thread.
            const auto self = weakSelf.lock();
            if (!self || text.empty() || !executor) {
                return;
            }
            executor->QueueTask([weakSelf, text] {
                const auto app = weakSelf.lock();
                if (!app) {
                    return;
                }
                app->mWhatsNewText = text;
                emit app->OnWhatsNewTextChanged();
                QTimer::singleShot(kWhatsNewDelayMs, app.get(), [app = app.get()] { app->SetShowWhatsNew(true); });
            });
        },
        supportCode, GetAppLang().toStdString());
}

void TarvoApp::SelectBridge(const QString& id) {
    if (mOpenSettings) {
        SetOpenSettings(false);
    }
    const auto api = mCoreAccess->GetQirAPI();
    if (const auto stream = api ? api->GetStream() : nullptr) {
        stream->Abort();
    }
    if (mConnected) {
        DropConnection();
    }
    if (mBridgesFound != -1) {
        mBridgesFound = -1;
        emit BridgesFoundChanged();
    }
    mNoAreaAvailable = false;
    mSelectedBridge.SetName(QString());
    if (mAppMode == UIType::Scenes && mPreset != -1) {
        mPreset = -1;
        emit PresetChanged();
    }
    mRequestedBridgeId = id;
    mRequestedBridgeIp.clear();
    const auto stream = api ? api->GetStream() : nullptr;
    if (const auto known = stream ? stream->GetKnownBridges() : nullptr) {
        for (const auto& bridge : *known) {
            if (bridge && QString::fromStdString(bridge->GetId()) == id) {
                mRequestedBridgeIp = bridge->GetIpAddress();
                break;
            }
        }
    }
    if (api && api->ConnectToKnownBridge(id.toStdString())) {
        mSearching = true;
        emit SearchingChanged();
    } else {
        RefreshBridgeList();
        SetSearching(true);
    }
}

void TarvoApp::UpdateSelectedBridge(const BridgeDataObject& bridge) {
    if (!(mSelectedBridge == bridge)) {
        mSelectedBridge.SetId(bridge.GetId());
        mSelectedBridge.SetName(bridge.GetName());
        mSelectedBridge.SetCurrent(bridge.GetCurrent());
        mSelectedBridge.SetBusy(bridge.GetBusy());
        emit SelectedBridgeChanged();
        return;
    }
    mSelectedBridge.SetBusy(bridge.GetBusy());
    mSelectedBridge.SetName(bridge.GetName());
    mSelectedBridge.SetCurrent(bridge.GetCurrent());
}

void TarvoApp::SetSelectedBridge(QObject* bridge) {
    if (bridge != nullptr) {
        SelectBridge(bridge->property("id").toString());
    }
}

void TarvoApp::SetBridgesFound(int count) {
    UpdateBridgeCount(count);
}

void TarvoApp::SetConnectToNewBridge(bool connectToNew) {
    if (connectToNew == mConnectToNewBridge) {
        return;
    }
    if (connectToNew) {
        FitMainWindowToScreen();
        mConnectToNewBridge = true;
        if (mConnected) {
            DropConnection();
        }
        if (mOnboardingStep != 1) {
            mOnboardingStep = 1;
            if (mConnectingManually) {
                mConnectingManually = false;
                emit ConnectingManuallyChanged();
            }
            mSearching = false;
            SetSearching(true);
            emit OnboardingStepChanged();
        }
    } else {
        mConnectToNewBridge = false;
        if (!mConnected) {
            const auto api = mCoreAccess->GetQirAPI();
            if (const auto stream = api ? api->GetStream() : nullptr) {
                stream->Abort();
            }
            mSearching = false;
            SetSearching(true);
        }
        SetOnboardingStep(-1);
    }
    emit ConnectToNewBridgeChanged(connectToNew);
    if (!connectToNew && mWindowShifted) {
        if (mMainWindow) {
            mMainWindow->setPosition(mSavedWindowPos);
        }
        mWindowShifted = false;
    }
}

void TarvoApp::SetConnectingManually(bool manually) {
    if (mConnectingManually == manually) {
        return;
    }
    mConnectingManually = manually;
    if (manually) {
        if (const auto api = mCoreAccess->GetQirAPI()) {
            api->ConnectToBridgeWithIp(mManualIP.toStdString());
        }
    }
    emit ConnectingManuallyChanged();
}

void TarvoApp::OnReconnectEnded() {
    // The window in which a lost bridge may come back and resume the session has closed.
    if (mReconnectTimer != nullptr) {
        mReconnectTimer->stop();
    }
}

QString TarvoApp::GetWhatsNewText() const {
    return QString::fromStdString(mWhatsNewText);
}

void TarvoApp::deleteAllBridges(bool aDeleteStorage) {
    if (const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr) {
        api->DeleteAllBridges(aDeleteStorage);
    }
    mRefreshFormPending = true;
}

}  // namespace Corvane

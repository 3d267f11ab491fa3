#include "Source/UI/App/TarvoApp.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Audio/IAudioAnalyser.h"
#include "Source/Audio/IMusicAnalyser.h"
#include "Source/Audio/TimeHelpers.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Backend/ICrashDumpClient.h"
#include "Source/Backend/IOnlineServices.h"
#include "Source/Backend/IUpdateClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Light/Sync/IAudioLightSynchronizer.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"
#include "Source/Music/MusicConfigurator.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/CrashReporting.h"
#include "Source/Platform/DeviceLightingClient.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "Source/Platform/NetworkInfo.h"
#include "Source/Platform/TextConversions.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/Tracker/AIContentTracker.h"
#include "Source/Tracker/ProcessTracker.h"
#include "Source/UI/App/NativeEventFilter.h"
#include "Source/UI/AudioDebug.h"
#include "Source/UI/AudioDebugClient.h"
#include "Source/UI/CaptureDebugImage.h"
#include "Source/UI/CaptureOptionDataObject.h"
#include "Source/UI/ExternalLinkGuard.h"
#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/MemoryUsageReport.h"
#include "Source/UI/Settings.h"
#include "Source/UI/SynchronizerCaptureAreas.h"
#include "Source/UI/UserMessageManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace Corvane {

namespace {

constexpr int kRazer = 0;
constexpr int kCorsair = 1;
constexpr int kLaunchMainWindowDelayMs = 30;
constexpr int kNotificationCheckSeconds = 1800;
// The last session must have lasted longer than this before feedback is asked for.
constexpr uint64_t kFeedbackMinimumSessionSeconds = 900;
// Sessions in a mode before feedback is asked for (more than this many).
constexpr uint32_t kFeedbackMinimumSessions = 4;

// The whole-program tests shorten the session that earns the feedback question with
// CORVANE_FEEDBACK_SESSION_SECONDS (0 to 900), which counts only with the test switches on.
uint64_t FeedbackMinimumSessionSeconds(bool testSwitches) {
    const char* text = testSwitches ? std::getenv("CORVANE_FEEDBACK_SESSION_SECONDS") : nullptr;
    if (text == nullptr) {
        return kFeedbackMinimumSessionSeconds;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value > kFeedbackMinimumSessionSeconds) {
        return kFeedbackMinimumSessionSeconds;
    }
    return value;
}

// The analytics event sent when the settings show a section; 0 for none.
size_t SettingsNavigationEvent(int32_t section) {
    static constexpr size_t kEvents[] = {40, 41, 42, 43, 44, 45, 49, 47, 48, 46, 50};
    if (section < 0 || static_cast<size_t>(section) >= std::size(kEvents)) {
        return 0;
    }
    return kEvents[section];
}

}  // namespace

// Settings change handlers.

void TarvoApp::OnSelectedTrimeanSamplesChanged() {
    auto& core = mConfiguration->GetCoreConfig();
    const unsigned level = core.GetTrimeanSamplesDefault();
    const auto& samples = core.GetTrimeanMaxSamples();
    const auto& intervals = mConfiguration->GetAppConfig().GetPollingInterval();
    if (level >= samples.Size() || level >= intervals.Size()) {
        Util::Log("[TarvoApp::OnSelectedTrimeanSamplesChanged] Ignoring performance level %u\n", level);
        return;
    }
    if (mGraphicsLightSynchronizer) {
        mGraphicsLightSynchronizer->SetTrimeanSamples(samples[level].Get());
    }
    const int interval = static_cast<int>(intervals[level].Get());
    if (mCaptureTimer != nullptr && mCaptureTimer->isActive()) {
        mCaptureTimer->stop();
        mCaptureTimer->start(interval);
    }
    if (const auto capturer = mCoreAccess ? mCoreAccess->GetScreenCapturer() : nullptr) {
        capturer->SetInterval(interval);
    }
}

void TarvoApp::OnAIDetectGameEventsEnabledChanged() {
    const bool wanted = (mSettings != nullptr && mSettings->GetAIDetectGameEventsEnabled()) ||
                        (mProcessTracker != nullptr && mProcessTracker->GetAIDetectGameEventsEnabled());
    if (wanted) {
        std::vector<Util::Display> displays;
        if (const auto capturer = mCoreAccess ? mCoreAccess->GetScreenCapturer() : nullptr) {
            capturer->GetDisplays(displays);
        }
        // AI detection works on one display.
        if (displays.size() >= 2 && mSettings != nullptr) {
            mSettings->SetAutomaticDisplay(true, false);
        }
        if (mAIContentTracker) {
            mAIContentTracker->SetDebugView(nullptr);
            mAIContentTracker->PreInit(mConfiguration->GetAppConfig().GetAI().GetPreferedAdapter());
            ShowAIResultsInDebugView();
        }
    } else if (mAIContentTracker) {
        mAIContentTracker->Deinit(false);
        if (mShowDebugAIAction != nullptr) {
            mShowDebugAIAction->setEnabled(false);
        }
    }
}

void TarvoApp::OnNetworkChange() {
    // Called from the system's network watch: the refresh runs at the next pump tick.
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    if (!executor) {
        return;
    }
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    executor->QueueTask([weakSelf] {
        if (const auto self = weakSelf.lock()) {
            self->RefreshNetworkName();
        }
    });
}

void TarvoApp::RefreshNetworkName() {
    bool wireless = false;
    const std::string network = Util::GetNetworkName(&wireless);
    QString name;
    if (!wireless) {
        name = QCoreApplication::translate("Corvane::TarvoApp", "L-Wired LAN connection");
    } else if (network.empty()) {
        name = QCoreApplication::translate("Corvane::TarvoApp", "L-Unknown network");
    } else {
        name = QString::fromStdString(network);
    }
    if (name != mNetworkName) {
        mNetworkName = name;
        emit NetworkNameChanged();
    }
    if (wireless != mNetworkIsWireless) {
        mNetworkIsWireless = wireless;
        emit NetworkIsWirelessChanged();
    }
}

void TarvoApp::SetUsingOpenCL(bool enabled) {
    if (mUsingOpenCL == enabled) {
        return;
    }
    mUsingOpenCL = enabled;
    bool granted = false;
    if (mGraphicsLightSynchronizer) {
        mGraphicsLightSynchronizer->SetUseOpenCL(enabled);
        granted = mGraphicsLightSynchronizer->GetUseOpenCL();
    }
    if (granted == enabled) {
        mConfiguration->GetCoreConfig().SetUseOpenCL(enabled);
    } else {
        mUsingOpenCL = !enabled;
    }
    emit UsingOpenCLChanged();
}

void TarvoApp::SetLicenses(const QString& licenses) {
    if (mLicenses == licenses) {
        return;
    }
    mLicenses = licenses;
    emit LicensesChanged();
}

void TarvoApp::SetDeveloperMode(bool on) {
    if (mDeveloperMode == on) {
        return;
    }
    mDeveloperMode = on;
    // The stored value follows the switch, so that switching it off lasts beyond this run.
    mConfiguration->GetAppConfig().SetDeveloperMode(on);
    if (on) {
        AttachDebugViews();
        StartDebugViews();
    } else {
        DetachDebugViews();
        StopDebugViews();
        mConfiguration->GetCoreConfig().SetLoggingEnabled(false);
    }
    emit DeveloperModeChanged();
}

CaptureDebugImage* TarvoApp::DebugCaptureImage() const {
    if (!mDebugScreenCaptureWindow) {
        return nullptr;
    }
    return qobject_cast<CaptureDebugImage*>(mDebugScreenCaptureWindow->property("captureImage").value<QObject*>());
}

std::shared_ptr<ScreenCapture::IMultiScreenCapturer> TarvoApp::DebugScreenCapturer() const {
    return mCoreAccess ? mCoreAccess->GetScreenCapturer() : nullptr;
}

void TarvoApp::AttachDebugViews() {
    if (CaptureDebugImage* image = DebugCaptureImage()) {
        auto proxy = std::make_shared<CaptureDebugImage::CaptureSinkProxy>(
            image, mCoreAccess ? mCoreAccess->GetExecutor() : nullptr);
        image->Init(std::make_shared<SynchronizerCaptureAreas>(mGraphicsLightSynchronizer), proxy);
        mCaptureSinkProxy = std::move(proxy);
        if (const auto capturer = DebugScreenCapturer()) {
            capturer->AddSink(mCaptureSinkProxy);
        }
        // The proxy points at the image: it leaves the capturer when the window goes (shut-down).
        mCaptureImageGone = connect(image, &QObject::destroyed, this, [this] { ReleaseCaptureSinkProxy(); });
    }
    if (mGraphicsLightSynchronizer) {
        mGraphicsLightSynchronizer->SetAudioDebugger(std::weak_ptr<Audio::IAudioAnalyserDebugger>(mAudioDebug));
    }
    ShowAIResultsInDebugView();
    if (mAudioLightSynchronizer) {
        mAudioLightSynchronizer->SetMusicDebugger(std::weak_ptr<Audio::IMusicAnalyserDebugger>(mAudioDebugClient));
    }
}

void TarvoApp::DetachDebugViews() {
    ReleaseCaptureSinkProxy();
    ShowAIResultsInDebugView();
    if (CaptureDebugImage* image = DebugCaptureImage()) {
        image->Deinit();
        image->update();
    }
    if (mGraphicsLightSynchronizer) {
        mGraphicsLightSynchronizer->SetAudioDebugger({});
    }
    if (mAudioLightSynchronizer) {
        mAudioLightSynchronizer->SetMusicDebugger({});
    }
}

void TarvoApp::ReleaseCaptureSinkProxy() {
    disconnect(mCaptureImageGone);
    if (!mCaptureSinkProxy) {
        return;
    }
    if (const auto capturer = DebugScreenCapturer()) {
        capturer->RemoveSink(mCaptureSinkProxy);
    }
    // Releasing it frees the copies of the last frames.
    mCaptureSinkProxy.reset();
}

void TarvoApp::StartDebugViews() {
    if (mTrayMenu == nullptr) {
        return;
    }
    mTrayMenu->removeAction(mShowDebugAIAction);
    if (!mTrayMenu->actions().contains(mQuitAction)) {
        // At start-up developer mode is set before the menu is filled: the entries follow then,
        // before Quit, once the main initialisation has returned.
        QTimer::singleShot(0, this, [this] {
            if (mDeveloperMode && mTrayMenu->actions().contains(mQuitAction)) {
                StartDebugViews();
            }
        });
        return;
    }
    if (getBetaAccessStatus() && mShowDebugImageAction != nullptr && mShowDebugAudioAction != nullptr) {
        if (mDebugMenuSeparator == nullptr) {
            mDebugMenuSeparator = new QAction(mTrayMenu);
            mDebugMenuSeparator->setSeparator(true);
        }
        mTrayMenu->insertAction(mQuitAction, mShowDebugImageAction);
        mTrayMenu->insertAction(mQuitAction, mShowDebugAudioAction);
        mTrayMenu->insertAction(mQuitAction, mDebugMenuSeparator);
    } else {
        RemoveDebugMenuEntries();
    }
}

void TarvoApp::StopDebugViews() {
    if (mTrayMenu != nullptr) {
        RemoveDebugMenuEntries();
        mTrayMenu->removeAction(mShowDebugAIAction);
    }
}

void TarvoApp::RemoveDebugMenuEntries() {
    mTrayMenu->removeAction(mShowDebugImageAction);
    mTrayMenu->removeAction(mShowDebugAudioAction);
    if (mDebugMenuSeparator != nullptr) {
        mTrayMenu->removeAction(mDebugMenuSeparator);
    }
}

// Maintenance and support actions.

void TarvoApp::OnStats() {
    const uint64_t usage = Util::GetProcessMemoryUsage();
    if (!MemoryUsageReport::IsWorthReporting(mLastMemoryUsage, usage)) {
        return;
    }
    mLastMemoryUsage = usage;
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(31, {usage});
    }
}

void TarvoApp::OnUploadCrashDump() {
    if (mCrashDumpUploadTimer != nullptr) {
        mCrashDumpUploadTimer->stop();
    }
    // The report holds paths of the user's computer: nothing leaves it before the terms are accepted.
    if (!mConfiguration->GetAppConfig().GetAgreement()) {
        if (!mCrashDumpAwaitsAgreement) {
            Util::Log("Crash dump upload waits for the terms to be accepted\n");
        }
        mCrashDumpAwaitsAgreement = true;
        return;
    }
    mCrashDumpAwaitsAgreement = false;
    const auto client = mOnlineServices ? mOnlineServices->GetCrashDumpClient() : nullptr;
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    if (client && mAnalyticsClient && executor) {
        // A report an earlier run held back (its terms were not accepted) goes now; the crash
        // marker that named it was used up by that run.
        std::string dumpPath = mAnalyticsClient->GetCrashDumpPath();
        if (dumpPath.empty()) {
            dumpPath = Util::GetPendingCrashReport();
        }
        const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
        // With no report the client says so and answers success: nothing was uploaded to log.
        const bool hasReport = !dumpPath.empty();
        client->UploadCrashDump(dumpPath, mAnalyticsClient->GetDeviceId(),
                                std::to_string(mAnalyticsClient->GetCrashSignature()), true,
                                [weakSelf, executor, hasReport](bool ok) {
                                    // Back on the GUI thread, where the quitting flag lives.
                                    executor->QueueTask([weakSelf, ok, hasReport] {
                                        const auto self = weakSelf.lock();
                                        if (!self || self->mQuitting) {
                                            return;
                                        }
                                        if (hasReport) {
                                            Util::Log("Crash dump uploaded: %d\n", ok ? 1 : 0);
                                        }
                                        // Sent or not, the reports go: a failed one is not tried again.
                                        Util::DeletePendingCrashReports();
                                    });
                                });
    }
}

void TarvoApp::onLinkActivated(QString aURL) {
    const QUrl url = ExternalLinkGuard::Check(aURL, {QUrl(mLicenses)});
    if (!url.isValid()) {
        Util::Log("Not opening a link that is neither https, mailto nor the licences file\n");
        return;
    }
    QDesktopServices::openUrl(url);
}

void TarvoApp::onResetAllSettings() {
    // Both sections must exist before anything is reset.
    mConfiguration->GetAppConfig();
    mConfiguration->GetCoreConfig();
    QStringList empty;
    for (int index = 0; index < KeyboardShortcuts::kCount; ++index) {
        empty.append(QString());
    }
    SetShortcuts(empty);
    if (mSettings != nullptr) {
        mSettings->ResetToDefaults();
    }
    if (mMusicConfigurator != nullptr) {
        mMusicConfigurator->ResetToDefaults();
    }
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(65);
    }
}

void TarvoApp::onLaunchMainWindow() {
    const uint64_t splashStart = static_cast<uint64_t>(Util::GetMonotonicTimeMs());
    if (mAppUpdateWindow) {
        mAppUpdateWindow->hide();
    }
    mShowAppUpdateWindow = false;
    mShowSplash = true;
    if (mSplashWindow) {
        mSplashWindow->show();
    }
    QTimer::singleShot(kLaunchMainWindowDelayMs, this, [this, splashStart] { OnInitMainApp(splashStart); });
}

void TarvoApp::quit() {
    if (mTrayIcon != nullptr) {
        mTrayIcon->hide();
    }
    QTimer::singleShot(0, this, [] { QCoreApplication::quit(); });
}

void TarvoApp::onSubmitFeedback(int aRating, QString aMessage, bool aStreamingFeedback, bool aCancel) {
    if (!aStreamingFeedback) {
        char date[251] = {};
        Util::FormatLocalTime(date, sizeof(date), "%x");
        if (mSettings != nullptr) {
            mSettings->SetLastFeedbackSentTime(QString::fromUtf8(date));
        }
        if (mAnalyticsClient) {
            mAnalyticsClient->TrackEvent(83, {static_cast<int32_t>(aRating), aMessage.toStdString()});
        }
        return;
    }
    if (mAppMode != UIType::Scenes) {
        auto& shown = mConfiguration->GetAppConfig().GetFeedback().GetFeedbackShown();
        const size_t modeIndex = static_cast<size_t>(mAppMode - 1);
        if (modeIndex < shown.Size()) {
            shown[modeIndex].Set(true);
        }
    }
    if (aCancel || !mAnalyticsClient) {
        return;
    }
    const size_t event = mAppMode == UIType::Games ? 84 : mAppMode == UIType::Audio ? 85 : 86;
    mAnalyticsClient->TrackEvent(event,
                                 mLastSession.FeedbackArguments(static_cast<int32_t>(aRating), aMessage.toStdString()));
}

void TarvoApp::openLogFileExplorer() {
    Util::ShowInFinder(Util::ToWide(Util::GetLogFilePath()));
}

void TarvoApp::generateAppDiagnostic() {
    Util::GenerateAppDiagnostic(L"Corvane", Util::GetAppVersion());
}

void TarvoApp::restart() {
    // The Qt application object sees only the program path: the switches come from the process.
    const std::vector<std::string> arguments = Util::GetProcessArguments();
    if (!arguments.empty()) {
        Util::RestartApp(arguments.front(), std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    }
    quit();
}

void TarvoApp::showTestMessage() {
    if (mTestMode && mUserMessageManager != nullptr) {
        mUserMessageManager->ShowErrorMessage(mErrorTest, NotificationWanted());
    }
}

bool TarvoApp::getBetaAccessStatus() {
    const auto client = mOnlineServices ? mOnlineServices->GetUpdateClient() : nullptr;
    return client && client->IsBetaUser();
}

bool TarvoApp::GetStreamFeedbackAllowed() const {
    if (mAppMode == UIType::Scenes) {
        return false;
    }
    const auto& feedback = mConfiguration->GetAppConfig().GetFeedback();
    if (feedback.GetDontAskAgain()) {
        return false;
    }
    const size_t modeIndex = static_cast<size_t>(mAppMode - 1);
    const auto& shown = feedback.GetFeedbackShown();
    const auto& sessions = feedback.GetFeedbackSyncSession();
    if (modeIndex >= shown.Size() || modeIndex >= sessions.Size()) {
        return false;
    }
    return !shown[modeIndex].Get() && sessions[modeIndex].Get() > kFeedbackMinimumSessions &&
           mLastSession.lengthSeconds > FeedbackMinimumSessionSeconds(TestSwitchesOn(mCoreAccess, mTestMode));
}

void TarvoApp::SetInstallingUpdate(bool installing) {
    if (mInstallingUpdate == installing) {
        return;
    }
    if (installing && mUpdatesFromPackageManager) {
        // Nothing is downloaded that could not be installed, and no installer ends the program.
        Util::Log("Update installation refused: the system's package manager updates this installation\n");
        return;
    }
    mInstallingUpdate = installing;
    mDownloadUpdateError = false;
    emit DownloadUpdateErrorChanged();
    emit InstallingUpdateChanged();
    if (!installing) {
        return;
    }
    const auto client = mOnlineServices ? mOnlineServices->GetUpdateClient() : nullptr;
    if (!client) {
        return;
    }
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    client->DownloadUpdate(
        [weakSelf](bool ok, const std::string& path) {
            if (const auto self = weakSelf.lock()) {
                self->OnUpdateDownloaded(ok, path);
            }
        },
        [weakSelf](uint32_t percent) {
            if (const auto self = weakSelf.lock()) {
                self->OnUpdateDownloadProgress(percent);
            }
        });
}

// Interface state and options.

void TarvoApp::OnSplashEnd() {
    if (mSplashTimer != nullptr) {
        mSplashTimer->stop();
    }
    SetShowSplash(false);
}

void TarvoApp::OnLastCheckForUpdateUpdate() {
    if (mLastCheckForUpdate < 0) {
        return;
    }
    ++mLastCheckForUpdate;
    emit LastCheckForUpdateChanged();
}

void TarvoApp::OnOpenSettings(Corvane::UIType::SettingsSection aSection) {
    SetOpenSettings(true);
    SetSettingsScreen(aSection);
}

void TarvoApp::OnUpdateContextMenuItem() {
    const bool ready = mConnected && mSelectedArea.GetIndex() != -1 && mAppMode != UIType::Scenes;
    if (mStopSyncAction != nullptr) {
        mStopSyncAction->setEnabled(ready && !mSyncStopped);
    }
    if (mStartSyncAction != nullptr) {
        mStartSyncAction->setEnabled(ready && mSyncStopped);
    }
}

void TarvoApp::OnShowWarningMessage(int32_t aMessage) {
    if (aMessage == -1 || mUserMessageManager == nullptr) {
        return;
    }
    mUserMessageManager->ShowWarningMessage(aMessage, NotificationWanted());
}

void TarvoApp::OnRazerEnabledChanged() {
    auto* preferences = mSettings != nullptr ? mSettings->GetGeneralPreferences() : nullptr;
    if (preferences == nullptr || !mDeviceLightingClient) {
        return;
    }
    if (!preferences->GetRazerEnabled()) {
        mDeviceLightingClient->UnInit(kRazer);
        return;
    }
    if (mDeviceLightingClient->IsConnected(kRazer) || mDeviceLightingClient->HasError(kRazer)) {
        return;
    }
    std::function<void()> noCallback;
    mDeviceLightingClient->Init(kRazer, noCallback, mTestMode);
    if (mDeviceLightingClient->HasError(kRazer)) {
        preferences->SetRazerAvailable(false);
        preferences->SetRazerEnabled(false, false, false);
        if (mUserMessageManager != nullptr) {
            mUserMessageManager->ShowErrorMessage(mErrorRazerLibrary, NotificationWanted());
        }
    }
}

void TarvoApp::OnCorsairEnabledChanged() {
    auto* preferences = mSettings != nullptr ? mSettings->GetGeneralPreferences() : nullptr;
    if (preferences == nullptr || !mDeviceLightingClient) {
        return;
    }
    if (!preferences->GetCorsairEnabled()) {
        mDeviceLightingClient->UnInit(kCorsair);
        return;
    }
    if (mDeviceLightingClient->IsConnected(kCorsair)) {
        return;
    }
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    // Called on the vendor library's thread when its service cannot be reached.
    std::function<void()> onFailure = [weakSelf, executor] {
        if (!executor) {
            return;
        }
        executor->QueueTask([weakSelf] {
            const auto self = weakSelf.lock();
            auto* settings = self ? self->mSettings : nullptr;
            if (settings == nullptr || settings->GetGeneralPreferences() == nullptr) {
                return;
            }
            settings->GetGeneralPreferences()->SetCorsairEnabled(false, false, false);
            if (self->mUserMessageManager != nullptr) {
                self->mUserMessageManager->ShowErrorMessage(self->mErrorCorsairConnect, self->NotificationWanted());
            }
        });
    };
    mDeviceLightingClient->Init(kCorsair, onFailure, mTestMode);
    if (mDeviceLightingClient->HasError(kCorsair)) {
        preferences->SetCorsairAvailable(false);
        preferences->SetCorsairEnabled(false, false, false);
        if (mUserMessageManager != nullptr) {
            mUserMessageManager->ShowErrorMessage(mErrorCorsairConnect, NotificationWanted());
        }
    }
}

void TarvoApp::OnAIError() {
    if (mUserMessageManager != nullptr) {
        mUserMessageManager->ShowErrorMessage(mErrorAIGpu, NotificationWanted());
    }
}

void TarvoApp::onUIPresetChange() {
    if (!mAnalyticsClient) {
        return;
    }
    switch (mAppMode) {
    case UIType::Games:
        mAnalyticsClient->TrackEvent(52);
        break;
    case UIType::Audio:
        mAnalyticsClient->TrackEvent(53);
        break;
    case UIType::Video:
        mAnalyticsClient->TrackEvent(54);
        break;
    default:
        break;
    }
}

void TarvoApp::onUIWithAudioChange() {
    if (!mAnalyticsClient) {
        return;
    }
    if (mAppMode == UIType::Video) {
        mAnalyticsClient->TrackEvent(56);
    } else if (mAppMode == UIType::Games) {
        mAnalyticsClient->TrackEvent(55);
    }
}

void TarvoApp::onUILightsOnChange() {
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(58, {mSelectedArea.GetEnabled() ? "True" : "False"});
    }
}

void TarvoApp::InitUiState() {
    if (mGamePresetList.isEmpty()) {
        // The game presets: the named capture options of the games, each name once.
        QStringList names;
        const auto& options = mConfiguration->GetCoreConfig().GetCaptureOptions();
        for (size_t index = 0; index < options.Size(); ++index) {
            const QString name = QString::fromStdString(options[index].GetName());
            if (options[index].GetType() != 0 && !names.contains(name)) {
                names.append(name);
                mGamePresetList.append(new CaptureOptionDataObject(
                    QCoreApplication::translate("Corvane::TarvoApp", name.toUtf8().constData())));
            }
        }
        if (mEngine != nullptr) {
            mEngine->rootContext()->setContextProperty("modelGamePreset", QVariant::fromValue(mGamePresetList));
        }
    }
    if (mSettings != nullptr) {
        mSettings->RefreshLists();
    }
    RefreshShortcutTexts();
    SetUsingOpenCL(mConfiguration->GetCoreConfig().GetUseOpenCL());
    OnSelectedTrimeanSamplesChanged();
    RefreshNetworkName();
    auto* preferences = mSettings != nullptr ? mSettings->GetGeneralPreferences() : nullptr;
    if (preferences != nullptr && mDeviceLightingClient) {
        auto& app = mConfiguration->GetAppConfig();
        const bool razer = mDeviceLightingClient->IsSupported(kRazer);
        const bool corsair = mDeviceLightingClient->IsSupported(kCorsair);
        preferences->SetRazerAvailable(razer && !mDeviceLightingClient->HasError(kRazer));
        preferences->SetRazerEnabled(razer && app.GetRazerIntegration(), false, true);
        preferences->SetCorsairAvailable(corsair && !mDeviceLightingClient->HasError(kCorsair));
        preferences->SetCorsairEnabled(corsair && app.GetCorsairIntegration(), false, true);
    }
    // Encoded, so that a folder with a blank or a non-ASCII letter in its path still makes a valid link.
    SetLicenses(QUrl::fromLocalFile(QString::fromStdString(Util::GetResourceFolder()) + "/LICENSES.html")
                    .toString(QUrl::FullyEncoded));
    if (mUserMessageManager != nullptr) {
        mUserMessageManager->StartNotificationCheck(kNotificationCheckSeconds, true);
    }
    emit OnSupportCodeChanged();
}

void TarvoApp::FitMainWindowToScreen() {
    if (!mMainWindow) {
        return;
    }
    mSavedWindowPos = mMainWindow->position();
    bool converted = false;
    const int widest = mMainWindow->property("maximumWidthAllTime").toInt(&converted);
    if (!converted) {
        Util::Log("Missing property maximumWidthAllTime on CorvaneWindow\n");
        return;
    }
    const QScreen* screen = mMainWindow->screen();
    if (screen == nullptr) {
        return;
    }
    const int rightEdge = screen->availableGeometry().right() + 1;
    if (mMainWindow->x() + widest > rightEdge) {
        mMainWindow->setPosition(rightEdge - widest, mMainWindow->y());
        mWindowShifted = true;
    } else {
        mWindowShifted = false;
    }
}

bool TarvoApp::GetWithAudio() const {
    return mGraphicsLightSynchronizer && mGraphicsLightSynchronizer->GetWithAudio();
}

void TarvoApp::SetWithAudio(bool withAudio) {
    if (withAudio == GetWithAudio()) {
        return;
    }
    if (UIType::IsCaptureMode(mAppMode)) {
        if (!mSyncStopped) {
            if (const auto capturer = mCoreAccess ? mCoreAccess->GetAudioCapturer() : nullptr) {
                if (withAudio) {
                    capturer->Start(false);
                } else {
                    capturer->Stop();
                }
            }
        }
        if (mGraphicsLightSynchronizer) {
            mGraphicsLightSynchronizer->SetWithAudio(withAudio);
        }
    }
    emit WithAudioChanged();
}

void TarvoApp::SetShowSplash(bool show) {
    if (mShowSplash == show) {
        return;
    }
    mShowSplash = show;
    if (show) {
        if (mSplashWindow) {
            mSplashWindow->show();
        }
        if (mMainWindow) {
            mMainWindow->hide();
        }
        if (mAppUpdateWindow) {
            mAppUpdateWindow->hide();
        }
    } else if (mShowAppUpdateWindow) {
        if (mAppUpdateWindow) {
            mAppUpdateWindow->show();
        }
        if (mSplashWindow) {
            mSplashWindow->hide();
        }
        if (mMainWindow) {
            mMainWindow->hide();
        }
    } else {
        if (mMainWindow) {
            mMainWindow->show();
            mMainWindow->requestActivate();
        }
        if (mSplashWindow) {
            mSplashWindow->hide();
        }
        if (mAppUpdateWindow) {
            mAppUpdateWindow->hide();
        }
    }
    emit ShowSplashChanged();
}

void TarvoApp::SetOpenSettings(bool open) {
    if (mOpenSettings == open) {
        return;
    }
    if (open) {
        FitMainWindowToScreen();
    }
    mOpenSettings = open;
    emit OpenSettingsChanged(open);
    if (!open && mWindowShifted && mMainWindow) {
        mMainWindow->setPosition(mSavedWindowPos);
        mWindowShifted = false;
    }
    SendSettingsNavigationEvent();
}

void TarvoApp::SetSettingsScreen(UIType::SettingsSection section) {
    if (mSettingsScreen == section) {
        return;
    }
    mSettingsScreen = section;
    emit SettingsScreenChanged();
    SendSettingsNavigationEvent();
}

void TarvoApp::SendSettingsNavigationEvent() {
    const size_t event = SettingsNavigationEvent(mSettingsScreen);
    if (event != 0 && mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(event);
    }
}

int TarvoApp::GetColorPaletteIndex() const {
    return mAudioLightSynchronizer ? static_cast<int>(mAudioLightSynchronizer->GetPalette()) : 0;
}

void TarvoApp::SetColorPaletteIndex(int index) {
    if (index < 0) {
        return;
    }
    if (mAudioLightSynchronizer) {
        mAudioLightSynchronizer->SetPalette(static_cast<unsigned>(index));
    }
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(57);
    }
    emit ColorPaletteChanged();
}

}  // namespace Corvane

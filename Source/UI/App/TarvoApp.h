#pragma once

#include "Source/Analytics/EventArgument.h"
#include "Source/Analytics/SessionFigures.h"
#include "Source/Light/EntertainmentArea.h"
#include "Source/Platform/ICoreHandler.h"
#include "Source/Platform/IKeyboardHookHandler.h"
#include "Source/Platform/KeySequence.h"
#include "Source/Platform/Process.h"
#include "Source/Platform/Rect.h"
#include "Source/Tracker/AppLogWhitelist.h"
#include "Source/UI/App/INativeEventHandler.h"
#include "Source/UI/App/KeyboardShortcuts.h"
#include "Source/UI/App/MakeBitmask.h"
#include "Source/UI/App/TarvoAppEnvironment.h"
#include "Source/UI/AppMessage.h"
#include "Source/UI/AreaDataObject.h"
#include "Source/UI/BridgeDataObject.h"
#include "Source/UI/BrightnessUpdateGate.h"
#include "Source/UI/SharedTexts.h"
#include "Source/UI/UIType.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVariantList>
#include <QWindow>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QQmlApplicationEngine;
class QQmlContext;
class QQuickCloseEvent;
class QQuickWindow;
class QCloseEvent;
class QTimer;

namespace Analytics {
class AnalyticsClient;
}
namespace Core {
class CoreAccess;
}
namespace Corvane::Config {
class Configuration;
class SecureConfiguration;
}  // namespace Corvane::Config
namespace DeviceLighting {
class DeviceLightingClient;
}
namespace Graphics {
class Overlay;
}
namespace Qir {
class IAudioLightSynchronizer;
class IQirMessageHandler;
}  // namespace Qir
namespace ScreenCapture {
class IMultiScreenCaptureSink;
class IMultiScreenCapturer;
}  // namespace ScreenCapture
namespace UI {
class NativeEventFilter;
}
namespace Util {
class KeyboardHook;
}
namespace qirstream {
class Bridge;
class FeedbackMessage;
}  // namespace qirstream

namespace Corvane {

class AIContentTracker;
class AIDebugImage;
class AppAnalyticsProperties;
class AudioDebug;
class AudioDebugClient;
class CaptureDebugImage;
class MusicConfigurator;
class ProcessTracker;
class PublicControl;
class RemoteControlledApp;
class SceneCardController;
struct SceneCardData;
class Settings;
class TarvoAppHost;
class UserMessageManager;

// The object that holds the running program together: the QML context object "tarvo", the owner
// of the services, timers, windows and tray, and the sink of the core's callbacks. Made once by
// the program entry, owned by a std::shared_ptr, touched only on the GUI thread; other threads
// reach it through tasks that the update pump runs.
//
// Start-up: PreInit (services that exist before the event loop, the splash) → OnInit 30 ms later
// (tray icon, network monitor, core services, update pump, update check) → OnInitMainApp (feedback
// listeners, synchronisers, timers, main window, connection). Shut-down: Shutdown on about-to-quit.
//
// One class, several sources, by concern: TarvoApp.cpp (life cycle, pump, windows, tray),
// TarvoAppSurface.cpp (the small QML accessors), TarvoAppSync.cpp (core callbacks, sync sessions,
// capture), TarvoAppConnection.cpp, TarvoAppPower.cpp, TarvoAppControls.cpp (shortcuts, areas,
// brightness, zones, scenes), TarvoAppForms.cpp (bridge and area forms, update results),
// TarvoAppOptions.cpp (settings handlers, maintenance, interface state).
//
// The QML screens bind to the properties, signals, slots and invokables by name and the meta-methods
// are numbered in declaration order: never reorder them, only append.
class TarvoApp : public QObject,
                 public std::enable_shared_from_this<TarvoApp>,
                 public Core::ICoreHandler,
                 public Util::IKeyboardHookHandler,
                 public UI::INativeEventHandler {
    Q_OBJECT
    Q_PROPERTY(QObject* selectedBridge READ GetSelectedBridge WRITE SetSelectedBridge NOTIFY SelectedBridgeChanged)
    Q_PROPERTY(bool connected READ GetConnected WRITE SetConnected NOTIFY ConnectedChanged)
    Q_PROPERTY(bool streaming READ GetStreaming WRITE SetStreamingFromUser NOTIFY StreamingChanged)
    Q_PROPERTY(Corvane::UIType::AppMode appMode READ GetAppMode WRITE SetAppMode NOTIFY AppModeChanged)
    Q_PROPERTY(QObject* selectedArea READ GetSelectedArea WRITE SetSelectedAreaObject NOTIFY SelectedAreaChanged)
    Q_PROPERTY(int capturing READ GetCapturing WRITE SetCapturing NOTIFY CapturingChanged)
    Q_PROPERTY(QStringList shortcuts READ GetShortcuts WRITE SetShortcuts NOTIFY ShortcutsChanged)
    Q_PROPERTY(bool captureBlocked READ GetCaptureBlocked WRITE SetCaptureBlocked NOTIFY CaptureBlockedChanged)
    Q_PROPERTY(int bridgesFound READ GetBridgesFound WRITE SetBridgesFound NOTIFY BridgesFoundChanged)
    Q_PROPERTY(int onboardingStep READ GetOnboardingStep WRITE SetOnboardingStep NOTIFY OnboardingStepChanged)
    Q_PROPERTY(int preset READ GetPreset WRITE SetPreset NOTIFY PresetChanged)
    Q_PROPERTY(bool withAudio READ GetWithAudio WRITE SetWithAudio NOTIFY WithAudioChanged)
    Q_PROPERTY(QColor leftGlowColor READ GetLeftGlowColor WRITE SetLeftGlowColor NOTIFY LeftGlowColorChanged)
    Q_PROPERTY(QColor leftPlateColor READ GetLeftPlateColor WRITE SetLeftPlateColor NOTIFY LeftPlateColorChanged)
    Q_PROPERTY(QColor rightGlowColor READ GetRightGlowColor WRITE SetRightGlowColor NOTIFY RightGlowColorChanged)
    Q_PROPERTY(QColor rightPlateColor READ GetRightPlateColor WRITE SetRightPlateColor NOTIFY RightPlateColorChanged)
    Q_PROPERTY(QColor middleGlowColor READ GetMiddleGlowColor WRITE SetMiddleGlowColor NOTIFY MiddleGlowColorChanged)
    Q_PROPERTY(
        QColor middlePlateColor READ GetMiddlePlateColor WRITE SetMiddlePlateColor NOTIFY MiddlePlateColorChanged)
    Q_PROPERTY(bool audioEnabled READ GetAudioEnabled WRITE SetAudioEnabled NOTIFY AudioEnabledChanged)
    Q_PROPERTY(bool searching READ GetSearching WRITE SetSearching NOTIFY SearchingChanged)
    Q_PROPERTY(bool showSplash READ GetShowSplash WRITE SetShowSplash NOTIFY ShowSplashChanged)
    Q_PROPERTY(
        bool connectToNewBridge READ GetConnectToNewBridge WRITE SetConnectToNewBridge NOTIFY ConnectToNewBridgeChanged)
    Q_PROPERTY(
        float bridgeButtonTimer READ GetBridgeButtonTimer WRITE SetBridgeButtonTimer NOTIFY BridgeButtonTimerChanged)
    Q_PROPERTY(bool usingOpenCL READ GetUsingOpenCL WRITE SetUsingOpenCL NOTIFY UsingOpenCLChanged)
    Q_PROPERTY(bool openSettings READ GetOpenSettings WRITE SetOpenSettings NOTIFY OpenSettingsChanged)
    Q_PROPERTY(bool showHelp READ GetShowHelp WRITE SetShowHelp NOTIFY ShowHelpChanged)
    Q_PROPERTY(Corvane::UIType::SettingsSection settingsScreen READ GetSettingsScreen WRITE SetSettingsScreen NOTIFY
                   SettingsScreenChanged)
    Q_PROPERTY(QString networkName READ GetNetworkName WRITE SetNetworkName NOTIFY NetworkNameChanged)
    Q_PROPERTY(int colorPaletteIndex READ GetColorPaletteIndex WRITE SetColorPaletteIndex NOTIFY ColorPaletteChanged)
    Q_PROPERTY(QString appVersion READ GetAppVersion WRITE SetAppVersion NOTIFY AppVersionChanged)
    Q_PROPERTY(bool captureZoneResetted READ GetCaptureZoneResetted WRITE SetCaptureZoneResetted NOTIFY
                   CaptureZoneResettedChanged)
    Q_PROPERTY(bool firstCropZone READ GetFirstCropZone WRITE SetFirstCropZone NOTIFY FirstCropZoneChanged)
    Q_PROPERTY(
        bool appUpdateAvailable READ GetAppUpdateAvailable WRITE SetAppUpdateAvailable NOTIFY AppUpdateAvailableChanged)
    Q_PROPERTY(
        bool checkingForUpdate READ GetCheckingForUpdate WRITE SetCheckingForUpdate NOTIFY CheckingForUpdateChanged)
    Q_PROPERTY(
        QString appUpdateVersion READ GetAppUpdateVersion WRITE SetAppUpdateVersion NOTIFY AppUpdateVersionChanged)
    Q_PROPERTY(bool installingUpdate READ GetInstallingUpdate WRITE SetInstallingUpdate NOTIFY InstallingUpdateChanged)
    Q_PROPERTY(
        int lastCheckForUpdate READ GetLastCheckForUpdate WRITE SetLastCheckForUpdate NOTIFY LastCheckForUpdateChanged)
    Q_PROPERTY(
        bool mandatoryAppUpdate READ GetMandatoryAppUpdate WRITE SetMandatoryAppUpdate NOTIFY MandatoryAppUpdateChanged)
    Q_PROPERTY(int downloadProgress READ GetDownloadProgress WRITE SetDownloadProgress NOTIFY DownloadProgressChanged)
    Q_PROPERTY(bool downloadUpdateError READ GetDownloadUpdateError WRITE SetDownloadUpdateError NOTIFY
                   DownloadUpdateErrorChanged)
    Q_PROPERTY(
        bool connectingManually READ GetConnectingManually WRITE SetConnectingManually NOTIFY ConnectingManuallyChanged)
    Q_PROPERTY(QString manualIP READ GetManualIP WRITE SetManualIP NOTIFY ManualIPChanged)
    Q_PROPERTY(bool videoCaptureEnabled READ GetVideoCaptureEnabled WRITE SetVideoCaptureEnabled NOTIFY
                   VideoCaptureEnabledChanged)
    Q_PROPERTY(bool onBoardingConnectToNewBridge READ GetOnBoardingConnectToNewBridge WRITE
                   SetOnBoardingConnectToNewBridge NOTIFY OnBoardingConnectToNewBridgeChanged)
    Q_PROPERTY(bool audioCaptureDriverNotLoaded READ GetAudioCaptureDriverNotLoaded WRITE SetAudioCaptureDriverNotLoaded
                   NOTIFY AudioCaptureDriverNotLoadedChanged)
    Q_PROPERTY(QString licenses READ GetLicenses WRITE SetLicenses NOTIFY LicensesChanged)
    Q_PROPERTY(bool streamFeedbackAllowed READ GetStreamFeedbackAllowed NOTIFY OnStreamFeedbackAllowedChanged)
    Q_PROPERTY(
        int applicationActive READ GetApplicationActive WRITE SetApplicationActive NOTIFY ApplicationActiveChanged)
    Q_PROPERTY(QString supportCode READ GetSupportCode NOTIFY OnSupportCodeChanged)
    Q_PROPERTY(bool chooseEntertainmentArea READ GetChooseEntertainmentArea WRITE SetChooseEntertainmentArea NOTIFY
                   ChooseEntertainmentAreaChanged)
    Q_PROPERTY(bool developerMode READ GetDeveloperMode WRITE SetDeveloperMode NOTIFY DeveloperModeChanged)
    Q_PROPERTY(bool loggingEnabled READ GetLoggingEnabled WRITE SetLoggingEnabled NOTIFY LoggingEnabledChanged)
    Q_PROPERTY(
        int screenCaptureMode READ GetScreenCaptureMode WRITE SetScreenCaptureMode NOTIFY ScreenCaptureModeChanged)
    Q_PROPERTY(bool screenCaptureIsAsync READ GetScreenCaptureIsAsync WRITE SetScreenCaptureIsAsync NOTIFY
                   ScreenCaptureIsAsyncChanged)
    Q_PROPERTY(bool downsizeCapture READ GetDownsizeCapture WRITE SetDownsizeCapture NOTIFY DownsizeCaptureChanged)
    Q_PROPERTY(QString appLang READ GetAppLang NOTIFY AppLangChanged)
    Q_PROPERTY(bool linkToZoneSupported READ GetLinkToZoneSupported NOTIFY LinkToZoneSupportedChanged)
    Q_PROPERTY(
        bool networkIsWireless READ GetNetworkIsWireless WRITE SetNetworkIsWireless NOTIFY NetworkIsWirelessChanged)
    Q_PROPERTY(bool showWhatsNew READ GetShowWhatsNew WRITE SetShowWhatsNew NOTIFY ShowWhatsNewChanged)
    Q_PROPERTY(QString whatsNewText READ GetWhatsNewText NOTIFY OnWhatsNewTextChanged)
    Q_PROPERTY(bool appHasElevatedPrivileges READ GetAppHasElevatedPrivileges NOTIFY AppHasElevatedPrivilegesChanged)
    Q_PROPERTY(bool aiSupported READ GetAISupported NOTIFY AISupportedChanged)
    Q_PROPERTY(bool termsAccepted READ GetTermsAccepted WRITE SetTermsAccepted NOTIFY TermsAcceptedChanged)
    Q_PROPERTY(bool pushLinkTimedOut READ GetPushLinkTimedOut NOTIFY PushLinkTimedOutChanged)
    Q_PROPERTY(bool updateCheckFailed READ GetUpdateCheckFailed NOTIFY UpdateCheckFailedChanged)
    Q_PROPERTY(bool updatesFromPackageManager READ GetUpdatesFromPackageManager NOTIFY UpdatesFromPackageManagerChanged)
    // The screen-capture methods this session offers, at the index of the `screenCaptureMode` that
    // selects each, and the one the stored mode selects here ("PipeWire" or "X11").
    Q_PROPERTY(QStringList screenCaptureMethods READ GetScreenCaptureMethods NOTIFY ScreenCaptureModeChanged)
    Q_PROPERTY(QString screenCaptureMethod READ GetScreenCaptureMethod NOTIFY ScreenCaptureModeChanged)

public:
    // The three filters of a feedback listener: message ids, request types, feedback types. An
    // empty set accepts everything.
    struct FeedbackFilter {
        std::bitset<64> messageIds;
        std::bitset<32> requestTypes;
        std::bitset<2> feedbackTypes;
    };

    // A key of a shortcut being recorded: key code and whether it is a modifier.
    struct PendingShortcutKey {
        int32_t keyCode = 0;
        bool modifier = false;
    };

    static constexpr int kShortcutCount = 9;

    // How long the first update check of a run, which the start-up waits for, may take as a whole:
    // the splash's minimum time in whole seconds, at least one, and never more than a later check
    // may take to reach its service.
    static std::chrono::seconds FirstUpdateCheckBound(std::chrono::milliseconds splash);

    explicit TarvoApp(TarvoAppEnvironment environment = ProgramEnvironment());
    ~TarvoApp() override;

    // False only when the operating-system check fails. Must be called on an object owned by a
    // std::shared_ptr (std::bad_weak_ptr otherwise).
    bool PreInit(const std::shared_ptr<Corvane::Config::Configuration>& configuration,
                 const std::shared_ptr<Corvane::Config::SecureConfiguration>& secureConfiguration, bool silent,
                 bool testMode);
    // Called once by the program entry's about-to-quit handler.
    void Shutdown();
    void SaveWindowPosition();

    // Starts or stops a sync session. async: the light API does not wait for the bridge; notify:
    // the change is reported to the user and to analytics.
    void SetStreaming(bool on, SyncReason reason, bool async = true, bool notify = true);
    void SetPanelColors(int32_t panel, double red, double green, double blue);
    // Registers a warning format text with the user-message manager; returns its index.
    int32_t AddWarningMessage(const QString& format);
    void SetCaptureZone(const Util::TRect<int>& zone);

    bool IsInitialized() const { return mInitialized; }
    bool IsQuitting() const { return mQuitting; }
    QQuickWindow* GetMainWindow() const;
    QTimer* GetUpdateTimer() const { return mUpdateTimer; }
    std::shared_ptr<Core::CoreAccess> GetCoreAccess() const { return mCoreAccess; }
    std::shared_ptr<Corvane::Config::Configuration> GetConfiguration() const { return mConfiguration; }
    std::shared_ptr<Backend::IOnlineServices> GetOnlineServices() const { return mOnlineServices; }
    std::shared_ptr<Analytics::AnalyticsClient> GetAnalyticsClient() const { return mAnalyticsClient; }
    std::shared_ptr<Qir::IGraphicsLightSynchronizer> GetGraphicsLightSynchronizer() const {
        return mGraphicsLightSynchronizer;
    }
    std::shared_ptr<Qir::IAudioLightSynchronizer> GetAudioLightSynchronizer() const { return mAudioLightSynchronizer; }
    SyncReason GetLastSyncReason() const { return mLastSyncReason; }
    // The capture-area overlay is up (its timer runs).
    bool IsSelectingCaptureZone() const;

    // Property accessors, in property order.
    QObject* GetSelectedBridge();
    void SetSelectedBridge(QObject* bridge);
    bool GetConnected() const { return mConnected; }
    void SetConnected(bool connected);
    bool GetStreaming() const { return !mSyncStopped; }
    void SetStreamingFromUser(bool on);
    UIType::AppMode GetAppMode() const { return static_cast<UIType::AppMode>(mAppMode); }
    void SetAppMode(UIType::AppMode mode);
    QObject* GetSelectedArea();
    void SetSelectedAreaObject(QObject* area);
    int GetCapturing() const { return mCapturing; }
    void SetCapturing(int index);
    QStringList GetShortcuts() const { return mShortcuts; }
    void SetShortcuts(const QStringList& shortcuts);
    bool GetCaptureBlocked() const { return mCaptureBlocked; }
    void SetCaptureBlocked(bool blocked);
    int GetBridgesFound() const { return mBridgesFound; }
    void SetBridgesFound(int count);
    int GetOnboardingStep() const { return mOnboardingStep; }
    void SetOnboardingStep(int step);
    int GetPreset() const { return mPreset; }
    void SetPreset(int preset);
    bool GetWithAudio() const;
    void SetWithAudio(bool withAudio);
    QColor GetLeftGlowColor() const { return mLeftGlowColor; }
    void SetLeftGlowColor(const QColor& colour);
    QColor GetLeftPlateColor() const { return mLeftPlateColor; }
    void SetLeftPlateColor(const QColor& colour);
    QColor GetRightGlowColor() const { return mRightGlowColor; }
    void SetRightGlowColor(const QColor& colour);
    QColor GetRightPlateColor() const { return mRightPlateColor; }
    void SetRightPlateColor(const QColor& colour);
    QColor GetMiddleGlowColor() const { return mMiddleGlowColor; }
    void SetMiddleGlowColor(const QColor& colour);
    QColor GetMiddlePlateColor() const { return mMiddlePlateColor; }
    void SetMiddlePlateColor(const QColor& colour);
    bool GetAudioEnabled() const { return mAudioEnabled; }
    void SetAudioEnabled(bool enabled);
    bool GetSearching() const { return mSearching; }
    void SetSearching(bool searching);
    bool GetShowSplash() const { return mShowSplash; }
    void SetShowSplash(bool show);
    bool GetConnectToNewBridge() const { return mConnectToNewBridge; }
    void SetConnectToNewBridge(bool connectToNew);
    float GetBridgeButtonTimer() const { return mBridgeButtonTimer; }
    void SetBridgeButtonTimer(float fraction);
    bool GetUsingOpenCL() const { return mUsingOpenCL; }
    void SetUsingOpenCL(bool enabled);
    bool GetOpenSettings() const { return mOpenSettings; }
    void SetOpenSettings(bool open);
    bool GetShowHelp() const { return mShowHelp; }
    void SetShowHelp(bool show);
    UIType::SettingsSection GetSettingsScreen() const { return static_cast<UIType::SettingsSection>(mSettingsScreen); }
    void SetSettingsScreen(UIType::SettingsSection section);
    QString GetNetworkName() const { return mNetworkName; }
    void SetNetworkName(const QString& name);
    int GetColorPaletteIndex() const;
    void SetColorPaletteIndex(int index);
    QString GetAppVersion() const { return mAppVersion; }
    void SetAppVersion(const QString& version);
    bool GetCaptureZoneResetted() const;
    void SetCaptureZoneResetted(bool ignored);
    bool GetFirstCropZone() const { return mFirstCropZone; }
    void SetFirstCropZone(bool first);
    bool GetAppUpdateAvailable() const { return mAppUpdateAvailable; }
    void SetAppUpdateAvailable(bool available);
    bool GetCheckingForUpdate() const { return mCheckingForUpdate; }
    void SetCheckingForUpdate(bool checking);
    QString GetAppUpdateVersion() const { return mAppUpdateVersion; }
    void SetAppUpdateVersion(const QString& version);
    bool GetInstallingUpdate() const { return mInstallingUpdate; }
    void SetInstallingUpdate(bool installing);
    int GetLastCheckForUpdate() const { return mLastCheckForUpdate; }
    void SetLastCheckForUpdate(int value);
    bool GetMandatoryAppUpdate() const { return mMandatoryAppUpdate; }
    void SetMandatoryAppUpdate(bool mandatory);
    int GetDownloadProgress() const { return mDownloadProgress; }
    void SetDownloadProgress(int percent);
    bool GetDownloadUpdateError() const { return mDownloadUpdateError; }
    void SetDownloadUpdateError(bool error);
    bool GetConnectingManually() const { return mConnectingManually; }
    void SetConnectingManually(bool manually);
    QString GetManualIP() const { return mManualIP; }
    void SetManualIP(const QString& ip);
    bool GetVideoCaptureEnabled() const { return mVideoCaptureEnabled; }
    void SetVideoCaptureEnabled(bool enabled);
    bool GetOnBoardingConnectToNewBridge() const { return mOnBoardingConnectToNewBridge; }
    void SetOnBoardingConnectToNewBridge(bool connectToNew);
    bool GetAudioCaptureDriverNotLoaded() const { return mAudioCaptureDriverNotLoaded; }
    void SetAudioCaptureDriverNotLoaded(bool notLoaded);
    QString GetLicenses() const { return mLicenses; }
    void SetLicenses(const QString& licenses);
    bool GetStreamFeedbackAllowed() const;
    int GetApplicationActive() const { return mApplicationActive ? 1 : 0; }
    void SetApplicationActive(int active);
    QString GetSupportCode() const;
    bool GetChooseEntertainmentArea() const { return mChooseEntertainmentArea; }
    void SetChooseEntertainmentArea(bool choose);
    bool GetDeveloperMode() const { return mDeveloperMode; }
    void SetDeveloperMode(bool on);
    bool GetLoggingEnabled() const;
    void SetLoggingEnabled(bool enabled);
    int GetScreenCaptureMode() const;
    void SetScreenCaptureMode(int mode);
    QStringList GetScreenCaptureMethods() const;
    QString GetScreenCaptureMethod() const;
    bool GetScreenCaptureIsAsync() const;
    void SetScreenCaptureIsAsync(bool async);
    bool GetDownsizeCapture() const;
    void SetDownsizeCapture(bool downsize);
    QString GetAppLang() const;
    bool GetLinkToZoneSupported() const;
    bool GetNetworkIsWireless() const { return mNetworkIsWireless; }
    void SetNetworkIsWireless(bool wireless);
    bool GetShowWhatsNew() const { return mShowWhatsNew; }
    void SetShowWhatsNew(bool show);
    QString GetWhatsNewText() const;
    bool GetAppHasElevatedPrivileges() const;
    bool GetAISupported() const;
    // The terms box of the first-run bridge page; the onboarding never finishes without it.
    bool GetTermsAccepted() const { return mTermsAccepted; }
    void SetTermsAccepted(bool accepted);
    bool GetPushLinkTimedOut() const { return mPushLinkTimedOut; }
    // The last update check did not reach the service (or could not read its answer).
    bool GetUpdateCheckFailed() const { return mUpdateCheckFailed; }
    // This installation cannot be written by the user: updates come from the package manager.
    bool GetUpdatesFromPackageManager() const { return mUpdatesFromPackageManager; }

    // Core::ICoreHandler
    void OnAudioError(int code) override;
    Util::TRect<int> GetCaptureZone() override;
    void GetSceneLightData(Core::SceneLightData& scenes) override;
    // Util::IKeyboardHookHandler
    void OnKeyUp(int32_t specialKey, uint32_t scanCode) override;
    void OnKeyDown(int32_t specialKey, uint32_t scanCode) override;
    // UI::INativeEventHandler
    void OnSuspend() override;
    SleepWait SuspendedSessionWait() override;
    void OnResume() override;
    void OnPowerOff() override;
    void OnSessionLock() override;
    void OnSessionUnlock() override;
    void OnAppActivate() override;
    void OnDeviceChange() override;

signals:
    void SelectedBridgeChanged();
    void ConnectedChanged();
    void StreamingChanged(Corvane::SyncReason aReason = Corvane::SyncReason::User);
    void AppModeChanged();
    void SelectedAreaChanged();
    void ShortcutsChanged();
    void CapturingChanged();
    void CaptureBlockedChanged();
    void BridgesFoundChanged();
    void OnboardingStepChanged();
    void PresetChanged();
    void WithAudioChanged();
    void LeftGlowColorChanged();
    void LeftPlateColorChanged();
    void RightGlowColorChanged();
    void RightPlateColorChanged();
    void MiddleGlowColorChanged();
    void MiddlePlateColorChanged();
    void AudioEnabledChanged();
    void SearchingChanged();
    void ShowSplashChanged();
    void ConnectToNewBridgeChanged(bool aConnectToNewBridge);
    void BridgeButtonTimerChanged();
    void UsingOpenCLChanged();
    void OpenSettingsChanged(bool aOpenSettings);
    void ShowHelpChanged();
    void SettingsScreenChanged();
    void NetworkNameChanged();
    void ColorPaletteChanged();
    void AppVersionChanged();
    void CaptureZoneResettedChanged();
    void FirstCropZoneChanged();
    void AppUpdateAvailableChanged();
    void CheckingForUpdateChanged();
    void AppUpdateVersionChanged();
    void InstallingUpdateChanged();
    void LastCheckForUpdateChanged();
    void MandatoryAppUpdateChanged();
    void DownloadProgressChanged();
    void DownloadUpdateErrorChanged();
    void ConnectingManuallyChanged();
    void ManualIPChanged();
    void VideoCaptureEnabledChanged();
    void OnBoardingConnectToNewBridgeChanged();
    void AudioCaptureDriverNotLoadedChanged();
    void LicensesChanged();
    void OnStreamFeedbackAllowedChanged();
    void ApplicationActiveChanged();
    void OnSupportCodeChanged();
    void ChooseEntertainmentAreaChanged();
    void DeveloperModeChanged();
    void LoggingEnabledChanged();
    void ScreenCaptureModeChanged();
    void ScreenCaptureIsAsyncChanged();
    void DownsizeCaptureChanged();
    void AppLangChanged();
    void beforeSceneEditing();
    void afterSceneEditing();
    void LinkToZoneSupportedChanged();
    void NetworkIsWirelessChanged();
    void ShowWhatsNewChanged();
    void OnWhatsNewTextChanged();
    void AppHasElevatedPrivilegesChanged();
    void AISupportedChanged();
    void TermsAcceptedChanged();
    void PushLinkTimedOutChanged();
    void UpdateCheckFailedChanged();
    void UpdatesFromPackageManagerChanged();

private slots:
    void OnScreenCapture();
    void OnOverlayUpdate();
    void OnUpdate();
    void OnRefreshFormQirData();
    void OnConnectQir();
    void OnStats();
    void OnCaptureBlockEnded();
    void OnBrightnessUpdate();
    void OnSplashEnd();
    void OnReconnectEnded();
    void OnLastCheckForUpdateUpdate();
    void OnInit();
    void OnInitMainApp(quint64 aSplashStartTime);
    void ShowMainWindow();
    void OnOpenSettings(Corvane::UIType::SettingsSection aSection);
    void OnClose(QQuickCloseEvent* aEvent);
    void OnApplicationStateChange(Qt::ApplicationState aApplicationState);
    void OnQuit();
    void OnGroupBrightnessChanged();
    void OnGroupBrightnessChangedDoUpdate();
    void OnStreamingBrightnessChanged();
    void OnEnabledChanged();
    void OnEnabledChangedDoUpdate();
    void OnTrayIconClicked(QSystemTrayIcon::ActivationReason aAR);
    void OnUpdateContextMenuItem();
    void OnUploadCrashDump();
    void OnMainWindowStartMoving();
    void OnMainWindowStopMoving();
    void OnSelectedAreaChanged();
    void OnBeforeSceneEditing();
    void OnAfterSceneEditing();
    void OnShowWarningMessage(int32_t aMessage);
    void OnCheckScreenSaver();
    void OnRazerEnabledChanged();
    void OnCorsairEnabledChanged();
    void OnSelectedTrimeanSamplesChanged();
    void OnAIDetectGameEventsEnabledChanged();
    void OnAIError();

public:
    Q_INVOKABLE void onUIPresetChange();
    Q_INVOKABLE void onUIWithAudioChange();
    Q_INVOKABLE void onUILightsOnChange();
    Q_INVOKABLE void onLinkActivated(QString aURL);
    Q_INVOKABLE void onResetAllSettings();
    Q_INVOKABLE void onLaunchMainWindow();
    Q_INVOKABLE void onSyncingOverride(bool aProceed);
    Q_INVOKABLE bool loadAudioCaptureDriver();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void onSubmitFeedback(int aRating, QString aMessage, bool aStreamingFeedback, bool aCancel);
    Q_INVOKABLE void openLogFileExplorer();
    Q_INVOKABLE void generateAppDiagnostic();
    Q_INVOKABLE void onBrightnessSliderPressed(bool aPressed);
    Q_INVOKABLE void linkEGToZone(int aEGIndex, QVariantList aSceneList, std::string aZoneToUseId = std::string());
    Q_INVOKABLE void unlinkEGFromZone(int aEGIndex);
    Q_INVOKABLE bool getBetaAccessStatus();
    Q_INVOKABLE void restart();
    Q_INVOKABLE void deleteAllBridges(bool aDeleteStorage);
    Q_INVOKABLE void setSelectedArea(int aIdx);
    Q_INVOKABLE void showTestMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Life cycle, pump, windows and tray (TarvoApp.cpp).
    static void RegisterQmlTypes();
    void RegisterUserMessages();
    void PublishAIContentTrackerHelper(QQmlContext* context);
    // The AI content tracker with the explosion effect of the running program.
    std::shared_ptr<AIContentTracker> CreateAIContentTracker();
    // Raises the warning (its registered index) while the capture delivers more than one display.
    void FollowAIDisplayRule(int32_t warningIndex);
    // The AI Debug window's image; null before the windows are loaded.
    AIDebugImage* DebugAIImage() const;
    // Hands the AI Debug window's image to the tracker in developer mode, else none.
    void ShowAIResultsInDebugView();
    QQuickWindow* LoadWindow(const char* url);
    void CreateTrayActions();
    void CreateTimers();
    QTimer* MakeTimer(const char* name, int intervalMs, void (TarvoApp::*slot)());
    void ConnectStateSignals();
    // The main window and the four debug windows.
    void LoadMainWindows();
    static void ShowWindow(QWindow* window);
    // Puts the shown main window at its stored position, once per run.
    void PlaceMainWindowOnce();
    void ShowLiveColors();
    // The update pump's onboarding steps (1 to 3); true while one of them is shown.
    bool AdvanceOnboarding();
    // Whether the user accepted the terms: ticked now, accepted before, or implied by the
    // connect-new-bridge popup.
    bool UserHasAgreed() const;
    // The push-link wait ran out: the procedure is aborted and the bridge page searches again,
    // saying why.
    void EndPushLinkWait();
    void SetPushLinkTimedOut(bool timedOut);
    void ApplyStartupSceneOnce();

    // Core callbacks, sync sessions, capture and overlay (TarvoAppSync.cpp).
    void HandleCaptureError(int32_t code);
    void ApplyLastSyncMode();
    AppLogWhitelist::Entry GetForegroundApp();
    AppLogWhitelist::Entry GetMostUsedApp();
    bool IsFilteredApp(const Util::Process& app, std::string& processName);

    // The update pump's usage statistics while a session runs (TarvoAppStatistics.cpp).
    void CollectUsageStatistics();
    void SampleAudioUsage();
    void SampleFrontmostUsage();
    void WarnProtectedContentOnce();

    // Connection results (TarvoAppConnection.cpp).
    void OnConnectionFeedback(const qirstream::FeedbackMessage& message);
    void OnConnectFinished();
    void UpdateSelectedBridge(const BridgeDataObject& bridge);

    // Shortcuts, areas, brightness, zones and scenes (TarvoAppControls.cpp).
    void LoadShortcuts();
    void SaveShortcuts();
    void RefreshShortcutTexts();
    void ChangeBrightness(float delta);
    void ApplySceneCard(SceneCardData* card);
    void SelectAreaData(AreaDataObject& area);
    void UpdateIdleColors();
    void PruneSceneSequences();

    // Bridge and area forms, update results (TarvoAppForms.cpp).
    void RefreshBridgeList();
    void OnCheckForUpdateCompleted(bool available, const std::string& version, bool mandatory,
                                   bool serviceReached = true);
    // A check that did not reach the service: the last real result and its time stay.
    void OnCheckForUpdateFailed();
    // How long an update check may take to reach the update services: the first check of a run,
    // which the start-up waits for, gets about the splash's minimum time; later checks no bound.
    std::optional<std::chrono::seconds> UpdateCheckBound() const;
    void OnUpdateDownloaded(bool ok, const std::string& path);
    void OnUpdateDownloadProgress(uint32_t percent);
    void NotifyUpdateAvailable(const std::string& version);

    // Settings handlers, maintenance and interface state (TarvoAppOptions.cpp).
    void OnNetworkChange();
    void RefreshNetworkName();
    void InitUiState();
    void FitMainWindowToScreen();

    TarvoAppEnvironment mEnvironment;

    // Services and view models.
    QQmlApplicationEngine* mEngine = nullptr;
    std::shared_ptr<Corvane::Config::Configuration> mConfiguration;
    std::shared_ptr<Corvane::Config::SecureConfiguration> mSecureConfiguration;
    std::shared_ptr<Core::CoreAccess> mCoreAccess;
    std::vector<std::shared_ptr<Qir::IQirMessageHandler>> mFeedbackListeners;
    std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink> mCaptureSinkProxy;
    Settings* mSettings = nullptr;
    MusicConfigurator* mMusicConfigurator = nullptr;
    UserMessageManager* mUserMessageManager = nullptr;
    ProcessTracker* mProcessTracker = nullptr;
    SceneCardController* mSceneCardController = nullptr;
    std::unique_ptr<Util::KeyboardHook> mKeyboardHook;
    std::array<Util::KeySequence, kShortcutCount> mShortcutSequences;
    std::shared_ptr<Graphics::Overlay> mSelectionOverlay;
    std::shared_ptr<Qir::IGraphicsLightSynchronizer> mGraphicsLightSynchronizer;
    std::future<Util::TRect<int>> mCaptureZoneFuture;
    Util::TRect<int> mCaptureZone{};
    std::shared_ptr<Qir::IAudioLightSynchronizer> mAudioLightSynchronizer;
    std::shared_ptr<DeviceLighting::DeviceLightingClient> mDeviceLightingClient;
    std::shared_ptr<Backend::IOnlineServices> mOnlineServices;
    std::shared_ptr<Analytics::AnalyticsClient> mAnalyticsClient;

    // Windows, owned by the engine. Held as plain windows: the event filter still meets a window
    // while it is being destroyed, when it is no longer a QQuickWindow.
    QPointer<QWindow> mSplashWindow;
    QPointer<QWindow> mAppUpdateWindow;
    QPointer<QWindow> mMainWindow;
    QPointer<QWindow> mDebugMusicConfigWindow;
    QPointer<QWindow> mDebugAudioWindow;
    QPointer<QWindow> mDebugScreenCaptureWindow;
    QPointer<QWindow> mDebugAIWindow;

    // Timers, child objects.
    QTimer* mCaptureTimer = nullptr;
    QTimer* mOverlayTimer = nullptr;
    QTimer* mUpdateTimer = nullptr;
    QTimer* mStatsTimer = nullptr;
    QTimer* mCaptureBlockTimer = nullptr;
    QTimer* mBrightnessUpdateTimer = nullptr;
    QTimer* mSplashTimer = nullptr;
    QTimer* mReconnectTimer = nullptr;
    QTimer* mLastCheckForUpdateTimer = nullptr;
    QTimer* mAutoCheckForUpdateTimer = nullptr;
    QTimer* mCrashDumpUploadTimer = nullptr;
    // The previous run's crash report waits for the user to accept the terms before it is sent.
    bool mCrashDumpAwaitsAgreement = false;
    QTimer* mScreenSaverCheckTimer = nullptr;

    // Tray.
    QSystemTrayIcon* mTrayIcon = nullptr;
    QMenu* mTrayMenu = nullptr;
    QIcon mTrayIconImage;
    QIcon mTrayIconColorImage;
    QAction* mShowAction = nullptr;
    QAction* mQuitAction = nullptr;
    QAction* mShowDebugImageAction = nullptr;
    QAction* mShowDebugAIAction = nullptr;
    QAction* mShowDebugAudioAction = nullptr;
    QAction* mStopSyncAction = nullptr;
    QAction* mStartSyncAction = nullptr;

    // State.
    bool mRefreshFormPending = false;
    bool mProtectedContentWarned = false;
    // Set while a session interrupted by a sleep or a lock waits for the bridge to resume.
    bool mResumeWaitsForBridge = false;
    // Set while a connecting procedure runs: the bridge takes no start until it has ended.
    bool mConnectProcedureRunning = false;
    bool mApplicationActive = false;
    bool mNoBridgeConfigured = false;
    std::chrono::steady_clock::time_point mSyncStartTime;
    Analytics::SessionFigures mLastSession;
    bool mQuitting = false;
    bool mSyncStopped = true;
    bool mSyncStoppedBeforePause = true;
    bool mSyncStoppedAtLock = true;
    uint64_t mLastMemoryUsage = 0;
    bool mBrightnessUpdateForced = false;
    bool mFirstConnection = true;
    bool mSelectAreaWhenConnected = false;
    // Known bridges that asked to be paired again (they refused this computer's key) since the last
    // connection: a new-bridge search offers them.
    std::vector<std::string> mBridgesToPairAgain;
    bool mNoAreaAvailable = false;
    bool mChooseEntertainmentArea = false;
    bool mStartupScenePending = false;
    uint64_t mInitStartTime = 0;
    uint64_t mStartRequestTime = 0;
    std::array<PendingShortcutKey, 3> mPendingShortcutKeys{};
    std::shared_ptr<AudioDebug> mAudioDebug;
    std::shared_ptr<AudioDebugClient> mAudioDebugClient;
    QList<QObject*> mAreaList;
    QList<QObject*> mBridgeList;
    QList<QObject*> mGamePresetList;
    bool mConnected = false;
    int32_t mAppMode = UIType::Scenes;
    AreaDataObject mSelectedArea;
    BridgeDataObject mSelectedBridge;
    QStringList mShortcuts;
    int32_t mCapturing = -1;
    bool mCaptureBlocked = false;
    int32_t mBridgesFound = -1;
    int32_t mOnboardingStep = -1;
    int32_t mPreset = -1;
    QColor mLeftGlowColor{Qt::black};
    QColor mLeftPlateColor{40, 40, 40};
    QColor mRightGlowColor{Qt::black};
    QColor mRightPlateColor{40, 40, 40};
    QColor mMiddleGlowColor{Qt::black};
    QColor mMiddlePlateColor{40, 40, 40};
    bool mAudioEnabled = true;
    bool mSearching = true;
    bool mShowSplash = false;
    bool mConnectToNewBridge = false;
    QString mRequestedBridgeId;
    std::string mRequestedBridgeIp;
    float mBridgeButtonTimer = 1.0f;
    // When the push-link countdown last fell (monotonic milliseconds); 0 before its first tick.
    std::int64_t mBridgeButtonTickMs = 0;
    bool mTermsAccepted = false;
    bool mPushLinkTimedOut = false;
    // A bridge paired during the search before the terms were accepted: the onboarding waits for
    // the user's Connect instead of moving on by itself.
    bool mPairedBeforeAgreement = false;
    bool mUpdateCheckFailed = false;
    bool mUpdatesFromPackageManager = false;
    bool mUsingOpenCL = false;
    bool mOpenSettings = false;
    bool mShowHelp = false;
    int32_t mSettingsScreen = 0;
    std::shared_ptr<UI::NativeEventFilter> mNativeEventFilter;
    QString mNetworkName;
    QString mAppVersion;
    QPoint mSavedWindowPos;
    bool mWindowShifted = false;
    std::vector<Util::Process> mRunningApps;
    std::future<void> mRunningAppsFuture;
    int32_t mUnknownAppSamples = 0;
    int32_t mUpdateTickCount = 0;
    bool mFirstCropZone = false;
    bool mAppUpdateAvailable = false;
    bool mCheckingForUpdate = false;
    QString mAppUpdateVersion;
    bool mInstallingUpdate = false;
    // Minutes since the last check that reached the service; -1 before the first one.
    int32_t mLastCheckForUpdate = -1;
    bool mInstallerRunning = false;
    std::future<void> mInstallerFuture;
    bool mShowAppUpdateWindow = false;
    bool mMandatoryAppUpdate = false;
    bool mSilent = false;
    int32_t mDownloadProgress = 0;
    bool mDownloadUpdateError = false;
    bool mConnectingManually = false;
    QString mManualIP;
    bool mVideoCaptureEnabled = true;
    bool mOnBoardingConnectToNewBridge = false;
    bool mAudioCaptureDriverNotLoaded = false;
    QString mLicenses;
    SyncReason mLastSyncReason = SyncReason::User;
    bool mInitialized = false;
    bool mDeveloperMode = false;
    bool mKeepShownBrightness = false;
    bool mSceneEditing = false;
    bool mNetworkIsWireless = false;
    bool mShowWhatsNew = false;
    bool mSyncStoppedByScreenSaver = false;
    bool mTestMode = false;
    std::string mWhatsNewText;

    // The user messages, by registration index.
    int32_t mErrorAccessDenied = -1;
    int32_t mErrorDesktopDuplicationLimit = -1;
    int32_t mErrorDesktopModeUnsupported = -1;
    int32_t mErrorUnknown = -1;
    int32_t mErrorScreenRecordingDenied = -1;
    int32_t mErrorAudioConfigUnsupported = -1;
    int32_t mErrorWrongAudioDriver = -1;
    int32_t mErrorAudioCapture = -1;
    int32_t mErrorMicrophoneDenied = -1;
    int32_t mErrorBridgeNotFound = -1;
    int32_t mErrorBridgeDisconnected = -1;
    int32_t mErrorBridgeForgotThisComputer = -1;
    int32_t mErrorNoEntertainmentArea = -1;
    int32_t mErrorCannotConnect = -1;
    int32_t mErrorCannotConnectLocalNetwork = -1;
    int32_t mErrorRazerLibrary = -1;
    int32_t mErrorCorsairConnect = -1;
    int32_t mErrorNVidiaProfile = -1;
    int32_t mErrorGraphicsPreference = -1;
    int32_t mErrorInternal = -1;
    int32_t mErrorManualAreaMultiDisplay = -1;
    int32_t mErrorCaptureTimeout = -1;
    int32_t mErrorConnectionPoolExhausted = -1;
    int32_t mErrorAIGpu = -1;
    int32_t mErrorTest = -1;
    int32_t mWarningLightsUnreachable = -1;
    int32_t mWarningProtectedContent = -1;

    PublicControl* mPublicControl = nullptr;
    std::shared_ptr<AIContentTracker> mAIContentTracker;
    std::shared_ptr<Qir::NetworkMonitor> mNetworkMonitor;

    // What the view models and trackers ask of this object.
    std::shared_ptr<TarvoAppHost> mHost;

    // Kept from the earlier start-up slice.
    bool mWindowPlaced = false;

    // Sync sessions, connection results, power events
    // Feedback listeners 1 to 11, then 12 (the connection results), registered by the main
    // initialisation before and after the process tracker's initialisation.
    void RegisterFeedbackListeners();
    void RegisterConnectionListener();
    void OnFormFeedback(const qirstream::FeedbackMessage& message);
    void LeaveUnsupportedBridge(int32_t onboardingStep);
    void ReportSyncStartSucceeded();
    void ReportSyncStartFailed(const qirstream::FeedbackMessage& message);
    // The registered index of a message; -1 when it was not registered.
    int32_t MessageIndex(AppMessage message) const;
    // The notification rule: a system notification too unless the main window is shown and active.
    bool IsNotificationWanted() const;
    // Shows the message (log: its text also goes to the application log).
    void ShowUserMessage(AppMessage message, bool log, const QStringList& arguments = {});
    void ClearUserMessage(AppMessage message);
    void TrackEvent(size_t event, const std::vector<Analytics::EventArgument>& arguments = {});
    void StartSession(SyncReason reason, bool async);
    void StopSession(SyncReason reason, bool async);
    // Starts capture, the graphics synchroniser and the capture timer for a Video or Games session;
    // The capture timer runs only when the capturer does not make its capture passes by itself.
    void StartScreenCapture();
    // Gives the screen capturer every display when none was chosen yet.
    void HandDisplaysToCapturer(ScreenCapture::IMultiScreenCapturer& capturer);
    // Stops every capture and both synchronisers; the stream itself stays as it is.
    void StopCapture();
    void CountSessionForFeedback();
    void OnPushLinkRequested(const qirstream::FeedbackMessage& message);
    void OnKeyRefused();
    void OnSelectGroupRequested(int32_t requestType);
    // In simulator mode the program takes the first area itself; asked while connecting, once the
    // connecting procedure has ended.
    void SelectAreaLeftForTheConnection();
    void SelectFirstArea();
    void ReportConnectFailure(const std::string& reason, const qirstream::FeedbackMessage& message);
    void OnBridgeDisconnected(const qirstream::FeedbackMessage& message);
    // After a start or stop of the stream: brings the bridge to the state of the last request when a
    // later request was dropped while this one ran.
    void OnSessionRequestFinished(const qirstream::FeedbackMessage& message);
    // Connected no more: searching ends and the session stops.
    void DropConnection();
    // The one path that takes the outcome of a contact with the bridge, from whichever road it came
    // (a start's or a wake's connect, the network's return, a reconnection, a connection check): a
    // bridge that answered makes the program connected, the forms are read afresh and a session
    // interrupted within its window resumes; one that did not leaves it disconnected.
    void TakeContactOutcome(bool reached);
    void OnConnectionSucceeded(const qirstream::FeedbackMessage& message);
    void OnConnectionCompleted(const qirstream::FeedbackMessage& message);
    // Bridges of a search result; a new-bridge search counts only bridges not known yet, or known
    // bridges to pair again.
    int32_t CountFoundBridges(const qirstream::FeedbackMessage& message);
    bool IsPairedAlready(const std::string& bridgeId);
    // The bridge count of a search; a count of 0 or more ends searching.
    void UpdateBridgeCount(int32_t count);
    void EndSearching();
    void RunStartupActions();
    void FetchReleaseNotes();
    void SelectBridge(const QString& id);
    // The wake and unlock tasks: resume the interrupted session, or arm the reconnect window.
    void ResumeInterruptedSession(const char* logLine, SyncReason reason);
    // The network is back after a wake that found no bridge: the session interrupted by the sleep
    // gets its reconnect window again, counted from now.
    void WatchNetworkReturn();
    void OnNetworkReturned();
    // A session that ended without the user (a lost bridge, a sleep) starts again by itself, unless
    // the bridge reports its area streamed by another application now: that one is not taken over.
    // The line (when there is one) is logged when the session resumes.
    void ResumeSession(const char* logLine, SyncReason reason);
    // What the bridge, as last read, says of a session that would resume by itself now.
    enum class ResumeVerdict { Resume, AwaitRead, AreaGone, AreaTaken };
    ResumeVerdict JudgeResume() const;
    // The window in which an interrupted session resumes by itself: opened for the configured time
    // when the session is interrupted, opened again for what is left of it when a resumed start fails.
    void StartResumeWindow();
    void ReopenResumeWindow();
    // A contact or read of the bridge while connected: resumes the interrupted session while its
    // window is open.
    void ResumeWithinWindow();
    // A start the bridge did not carry out: the session is not running.
    void OnActivationFailed();
    // The area the session streams to, once its stream is up.
    void NoteStreamedArea(const qirstream::FeedbackMessage& message);
    std::string mStreamedAreaId;
    // The area selected at the bridge when the session began, the one its stream goes to.
    std::string mSessionAreaId;
    // Whether the bridge, as last read, still has the session's area selected and streamed to by
    // no other application: only then does the session's end give its lamps back.
    bool IsSessionAreaStillOurs() const;
    // Whether the bridge, as last read, has the selected area streamed to by another application.
    bool IsSelectedAreaAnotherApplications() const;
    std::shared_ptr<qirstream::Bridge> ActiveBridgeRecord() const;
    bool mSessionResumedByItself = false;
    std::chrono::steady_clock::time_point mResumeWindowEnd{};
    // The start-up actions run once, after the first connection procedure that ends connected.
    bool mConnectFinishedHandled = false;

    // Shortcuts, forms, areas and options
    // (TarvoAppControls.cpp, TarvoAppForms.cpp, TarvoAppOptions.cpp). The shortcuts' keys, texts,
    // recording index and block live in mKeyboardShortcuts, which mirrors them into mShortcuts,
    // mCapturing and mCaptureBlocked for the properties (mShortcutSequences and mPendingShortcutKeys
    // are not used); the pending brightness lives in mBrightnessGate (not mBrightnessUpdateForced).
    // The keyboard hook and the shortcuts' callbacks (main initialisation, before LoadShortcuts).
    void InitKeyboardShortcuts();
    // The rate limit of the area brightness, over mBrightnessUpdateTimer once it exists.
    BrightnessUpdateGate* BrightnessGate();
    void OnShortcutTriggered(KeyboardShortcuts::Action action);
    void ToggleModeByShortcut(UIType::AppMode mode);
    void StartManualCaptureArea();
    std::shared_ptr<Qir::IQirAPI> LightApi() const;
    AreaDataObject* SelectedAreaListEntry() const;
    // Calls a function of the main window's QML by name; `second` is left out when invalid.
    void InvokeMainWindow(const char* function, const QVariant& first, const QVariant& second = QVariant());
    // Whether a user message is also raised as a system notification.
    bool NotificationWanted() const;
    void SendAreaBrightness();
    void FillSceneLightData(Core::SceneLightData& scenes) const;
    void ResetSelectedArea(int32_t selectedIndex);
    void ShowSelectedArea(const Qir::EntertainmentArea& area, int32_t index, const std::string& selectedGroupId,
                          const QString& ownerText);
    void StartUpdateWindowSplash();
    void HandleUpdateDownloaded(bool ok, const std::string& path);
    void StartDebugViews();
    void StopDebugViews();
    void RemoveDebugMenuEntries();
    void SendSettingsNavigationEvent();

    std::unique_ptr<KeyboardShortcuts> mKeyboardShortcuts;
    std::unique_ptr<BrightnessUpdateGate> mBrightnessGate;
    QAction* mDebugMenuSeparator = nullptr;
    // downloadProgress as the downloader's thread may read it.
    std::atomic<int32_t> mShownDownloadProgress{0};

    // Online services (TarvoAppOnline.cpp): the analytics client with the application's user
    // properties, and the WebSocket remote control, which drives the application through its
    // adapter.
public:
    // In the initialisation, once the core services exist: the analytics client. At the end of
    // the main initialisation the remote control is made.
    void StartOnlineServices();
    PublicControl* GetPublicControl() const { return mPublicControl; }

private:
    friend class RemoteControlledApp;
    void CreateAnalyticsClient();
    void OnMainInitialisedOnline();
    std::shared_ptr<AppAnalyticsProperties> mAnalyticsProperties;
    std::shared_ptr<RemoteControlledApp> mRemoteControlledApp;

    // Developer views
    // (TarvoAppOptions.cpp). While developer mode is on, the screen-capture debug window's image
    // is a sink of the screen capturer (mCaptureSinkProxy) and draws the synchroniser's areas, the
    // graphics synchroniser reports its audio analysis to mAudioDebug and the audio synchroniser
    // its music analysis to mAudioDebugClient; switching it off detaches all of them.
private:
    // The image of the screen-capture debug window (its property "captureImage"); null without it.
    CaptureDebugImage* DebugCaptureImage() const;
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> DebugScreenCapturer() const;
    void AttachDebugViews();
    void DetachDebugViews();
    // Takes the capture sink proxy off the screen capturer and releases it.
    void ReleaseCaptureSinkProxy();
    QMetaObject::Connection mCaptureImageGone;
};

}  // namespace Corvane

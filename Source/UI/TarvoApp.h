#pragma once

#include "Source/Platform/ICoreHandler.h"
#include "Source/Platform/IKeyboardHookHandler.h"
#include "Source/UI/INativeEventHandler.h"
#include "Source/UI/SharedTexts.h"
#include "Source/UI/TarvoAppEnvironment.h"
#include "Source/UI/UIType.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QQmlApplicationEngine;
class QCloseEvent;
class QSystemTrayIcon;
class QTimer;

namespace Core {
class CoreAccess;
}
namespace Corvane::Config {
class Configuration;
class SecureConfiguration;
}  // namespace Corvane::Config
namespace Qir {
class IQirMessageHandler;
}
namespace UI {
class NativeEventFilter;
}
namespace qirstream {
class FeedbackMessage;
}

namespace Corvane {

// The object that holds the running program together: the QML context object "tarvo", the owner
// of the services, timers, windows and tray, and the sink of the core's callbacks. Made once by
// the program entry, owned by a std::shared_ptr, touched only on the GUI thread; other threads
// reach it through tasks that the update pump runs.
//
// Start-up: PreInit (services that exist before the event loop, the splash) → OnInit 30 ms later
// (tray icon, network monitor, core services, update pump, update check) → OnInitMainApp (feedback
// listener, synchroniser, timers, main window, connection). Shut-down: Shutdown on about-to-quit.
class TarvoApp : public QObject,
                 public std::enable_shared_from_this<TarvoApp>,
                 public Core::ICoreHandler,
                 public Util::IKeyboardHookHandler,
                 public UI::INativeEventHandler {
    Q_OBJECT
    Q_PROPERTY(bool connected READ GetConnected NOTIFY ConnectedChanged)
    Q_PROPERTY(bool streaming READ GetStreaming NOTIFY StreamingChanged)
    Q_PROPERTY(int appMode READ GetAppMode NOTIFY AppModeChanged)
    Q_PROPERTY(bool showSplash READ GetShowSplash NOTIFY ShowSplashChanged)
    Q_PROPERTY(bool checkingForUpdate READ GetCheckingForUpdate NOTIFY CheckingForUpdateChanged)
    Q_PROPERTY(QString appVersion READ GetAppVersion CONSTANT)
    Q_PROPERTY(QColor leftGlowColor READ GetLeftGlowColor NOTIFY LeftGlowColorChanged)
    Q_PROPERTY(QColor middleGlowColor READ GetMiddleGlowColor NOTIFY MiddleGlowColorChanged)
    Q_PROPERTY(QColor rightGlowColor READ GetRightGlowColor NOTIFY RightGlowColorChanged)

public:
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

    // Starts or stops the Video/Games sync session on the selected area.
    void SetStreaming(bool on, SyncReason reason);
    void SetPanelColors(int32_t panel, double red, double green, double blue);

    bool GetConnected() const { return mConnected; }
    bool GetStreaming() const { return !mSyncStopped; }
    int GetAppMode() const { return mAppMode; }
    bool GetShowSplash() const { return mShowSplash; }
    bool GetCheckingForUpdate() const { return mCheckingForUpdate; }
    QString GetAppVersion() const { return mAppVersion; }
    QColor GetLeftGlowColor() const { return mLeftGlowColor; }
    QColor GetMiddleGlowColor() const { return mMiddleGlowColor; }
    QColor GetRightGlowColor() const { return mRightGlowColor; }
    bool IsInitialized() const { return mInitialized; }
    bool IsQuitting() const { return mQuitting; }
    QQuickWindow* GetMainWindow() const { return qobject_cast<QQuickWindow*>(mMainWindow.data()); }
    QTimer* GetUpdateTimer() const { return mUpdateTimer; }
    std::shared_ptr<Core::CoreAccess> GetCoreAccess() const { return mCoreAccess; }

    // Core::ICoreHandler
    void OnAudioError(int code) override;
    Util::TRect<int> GetCaptureZone() override;
    void GetSceneLightData(Core::SceneLightData& scenes) override;
    // Util::IKeyboardHookHandler (shortcuts come with the keyboard settings)
    void OnKeyUp(int32_t specialKey, uint32_t scanCode) override;
    void OnKeyDown(int32_t specialKey, uint32_t scanCode) override;
    // UI::INativeEventHandler
    void OnSuspend() override;
    void OnResume() override;
    void OnPowerOff() override;
    void OnSessionLock() override;
    void OnSessionUnlock() override;

public slots:
    Q_INVOKABLE void OnQuit();
    void OnInit();
    void OnInitMainApp(quint64 aSplashStartTime);
    void OnUpdate();
    void ShowMainWindow();
    void OnSplashEnd();
    void SetCheckingForUpdate(bool checking);

signals:
    void ConnectedChanged();
    void StreamingChanged();
    void AppModeChanged();
    void ShowSplashChanged();
    void CheckingForUpdateChanged();
    void LeftGlowColorChanged();
    void MiddleGlowColorChanged();
    void RightGlowColorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The main window's close request: hides into the tray, or quits when there is no tray.
    void OnClose(QCloseEvent* event);
    void OnCheckForUpdateCompleted(bool updateAvailable);
    void OnLightFeedback(const qirstream::FeedbackMessage& message);
    void AdvanceConnection();
    void OnScreenCapture();
    void ShowLiveColors();
    // Puts the shown main window at its stored position, once per run.
    void PlaceMainWindowOnce();
    void SetConnected(bool connected);
    QQuickWindow* LoadWindow(const char* url);

    TarvoAppEnvironment mEnvironment;
    QQmlApplicationEngine* mEngine = nullptr;
    std::shared_ptr<Corvane::Config::Configuration> mConfiguration;
    std::shared_ptr<Corvane::Config::SecureConfiguration> mSecureConfiguration;
    std::shared_ptr<Core::CoreAccess> mCoreAccess;
    std::vector<std::shared_ptr<Qir::IQirMessageHandler>> mFeedbackListeners;
    std::shared_ptr<Qir::IGraphicsLightSynchronizer> mGraphicsLightSynchronizer;
    std::shared_ptr<Backend::IOnlineServices> mOnlineServices;
    std::shared_ptr<Qir::NetworkMonitor> mNetworkMonitor;
    std::shared_ptr<UI::NativeEventFilter> mNativeEventFilter;

    // Held as plain windows: the event filter still meets a window while it is being destroyed, when
    // it is no longer a QQuickWindow.
    QPointer<QWindow> mSplashWindow;
    QPointer<QWindow> mAppUpdateWindow;
    QPointer<QWindow> mMainWindow;

    QTimer* mCaptureTimer = nullptr;
    QTimer* mUpdateTimer = nullptr;
    QTimer* mSplashTimer = nullptr;
    QTimer* mReconnectTimer = nullptr;

    QSystemTrayIcon* mTrayIcon = nullptr;
    QMenu* mTrayMenu = nullptr;
    QAction* mShowAction = nullptr;
    QAction* mQuitAction = nullptr;
    QAction* mStopSyncAction = nullptr;
    QAction* mStartSyncAction = nullptr;

    bool mQuitting = false;
    bool mSyncStopped = true;
    bool mSyncStoppedBeforePause = true;
    bool mConnected = false;
    bool mInitialized = false;
    bool mSilent = false;
    bool mTestMode = false;
    bool mShowSplash = false;
    bool mCheckingForUpdate = false;
    bool mAppUpdateAvailable = false;
    bool mWindowShifted = false;
    bool mWindowPlaced = false;
    bool mAreaSelectionRequested = false;
    bool mStartSyncPending = false;
    int32_t mAppMode = UIType::Scenes;
    SyncReason mLastSyncReason = SyncReason::User;
    uint64_t mInitStartTime = 0;
    std::chrono::steady_clock::time_point mSyncStartTime;
    QString mAppVersion;
    QColor mLeftGlowColor{Qt::black};
    QColor mMiddleGlowColor{Qt::black};
    QColor mRightGlowColor{Qt::black};
};

}  // namespace Corvane

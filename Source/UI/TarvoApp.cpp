#include "Source/UI/TarvoApp.h"

#include "Source/Audio/TimeHelpers.h"
#include "Source/Backend/IOnlineServices.h"
#include "Source/Backend/IUpdateClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/SecureConfiguration.h"
#include "Source/Light/IGraphicsLightSynchronizer.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/NetworkMonitor.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/KeyboardHook.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/Application.h"
#include "Source/UI/NativeEventFilter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace Corvane {

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("Corvane::TarvoApp", text);
}

// The tray picture: a small lamp drawn at run time, so the program needs no image resource for it.
QIcon MakeTrayIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 190, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(3, 2, 16, 16));
    painter.setBrush(QColor(90, 90, 90));
    painter.drawRect(QRectF(8, 17, 6, 4));
    return QIcon(pixmap);
}

}  // namespace

TarvoApp::TarvoApp(TarvoAppEnvironment environment)
    : mEnvironment(std::move(environment)), mSyncStartTime(std::chrono::steady_clock::now()) {
    const std::wstring version = mEnvironment.appVersion ? mEnvironment.appVersion() : std::wstring();
    mAppVersion = QString::fromStdWString(version);
    mAppUpdateVersion = mAppVersion;
    setObjectName("TarvoApp");
    connect(this, &TarvoApp::beforeSceneEditing, this, &TarvoApp::OnBeforeSceneEditing);
    connect(this, &TarvoApp::afterSceneEditing, this, &TarvoApp::OnAfterSceneEditing);
}

TarvoApp::~TarvoApp() {
    mFeedbackListeners.clear();
    for (auto* list : {&mBridgeList, &mAreaList, &mGamePresetList}) {
        qDeleteAll(*list);
        list->clear();
    }
    delete mTrayMenu;
}

bool TarvoApp::PreInit(const std::shared_ptr<Corvane::Config::Configuration>& configuration,
                       const std::shared_ptr<Corvane::Config::SecureConfiguration>& secureConfiguration, bool silent,
                       bool testMode) {
    const auto self = shared_from_this();
    mConfiguration = configuration;
    mSecureConfiguration = secureConfiguration;
    mSilent = silent;
    mTestMode = testMode;

    if (mEnvironment.makeNativeEventFilter) {
        mNativeEventFilter = mEnvironment.makeNativeEventFilter(std::weak_ptr<UI::INativeEventHandler>(self));
    }
    if (mNativeEventFilter && !mNativeEventFilter->IsOSVersionSupported()) {
        Util::Log("Invalid OS version\n");
        return false;
    }
    UIType::Register();

    mCoreAccess = std::make_shared<Core::CoreAccess>(mEnvironment.coreMakers);
    mCoreAccess->PreInit(self, mConfiguration);

    qInstallMessageHandler(&MessageHandler);
    QLoggingCategory::setFilterRules("qt.scenegraph.general=true");

    mEngine = new QQmlApplicationEngine();
    mEngine->rootContext()->setContextProperty("tarvo", this);

    if (mEnvironment.isSystemTrayAvailable && mEnvironment.isSystemTrayAvailable() &&
        qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        mTrayIcon = new QSystemTrayIcon(this);
    }
    if (mEnvironment.makeOnlineServices) {
        mOnlineServices = mEnvironment.makeOnlineServices();
    }

    mSplashWindow = LoadWindow("qrc:/UI/LOADER_Splash.qml");
    mAppUpdateWindow = LoadWindow("qrc:/UI/LOADER_AppUpdate.qml");
    if (mNativeEventFilter) {
        mNativeEventFilter->Start();
    }
    if (!mSilent) {
        mShowSplash = true;
        if (mSplashWindow) {
            mSplashWindow->show();
        }
    }
    if (mAppUpdateWindow) {
        // Closing the update window quits, after the close has been handled.
        mAppUpdateWindow->installEventFilter(this);
    }
    connect(&AppUtil::Instance(), &AppUtil::ShowMainWindow, this, &TarvoApp::ShowMainWindow);

    QTimer::singleShot(30, Qt::PreciseTimer, this, &TarvoApp::OnInit);
    return true;
}

QQuickWindow* TarvoApp::LoadWindow(const char* url) {
    const auto before = mEngine->rootObjects().size();
    mEngine->load(QUrl(QString::fromLatin1(url)));
    const auto roots = mEngine->rootObjects();
    if (roots.size() <= before) {
        Util::Log("Unable to load %s\n", url);
        return nullptr;
    }
    return qobject_cast<QQuickWindow*>(roots.back());
}

void TarvoApp::OnInit() {
    Util::Log("OnInit...\n");
    mInitStartTime = static_cast<uint64_t>(Util::GetMonotonicTimeMs());

    if (mTrayIcon != nullptr) {
        mTrayIcon->setIcon(MakeTrayIcon());
        mTrayIcon->setToolTip(Tr("L-Corvane"));
        mTrayIcon->setVisible(true);
    }

    if (mEnvironment.makeNetworkMonitor) {
        mNetworkMonitor = mEnvironment.makeNetworkMonitor();
    }
    Util::Log("Init core access...\n");
    if (!mCoreAccess->Init(mNetworkMonitor)) {
        Util::Log("Warning, core access init failed. App functionalities will be reduced...\n");
    }
    StartOnlineServices();

    mUpdateTimer = new QTimer(this);
    mUpdateTimer->setObjectName("UpdateTimer");
    connect(mUpdateTimer, &QTimer::timeout, this, &TarvoApp::OnUpdate);
    mUpdateTimer->start(33);

    const std::wstring version = mEnvironment.appVersion ? mEnvironment.appVersion() : std::wstring();
    if (version == L"0.0.0.0" && !mTestMode) {
        OnInitMainApp(mInitStartTime);
    } else {
        SetCheckingForUpdate(true);
    }
}

void TarvoApp::SetCheckingForUpdate(bool checking) {
    if (checking == mCheckingForUpdate || mQuitting) {
        return;
    }
    mCheckingForUpdate = checking;
    emit CheckingForUpdateChanged();
    if (!checking) {
        return;
    }
    Util::Log("Checking for updates...\n");
    const auto client = mOnlineServices ? mOnlineServices->GetUpdateClient() : nullptr;
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    const bool started =
        client && executor &&
        client->CheckForUpdate(
            [weakSelf, executor](bool updateAvailable, const std::string& version, bool mandatory) {
                // The client answers on its own thread; the result is handled on the next pump tick.
                executor->QueueTask([weakSelf, updateAvailable, version, mandatory] {
                    if (const auto self = weakSelf.lock()) {
                        self->OnCheckForUpdateCompleted(updateAvailable, version, mandatory);
                    }
                });
            },
            std::string());
    if (!started) {
        mCheckingForUpdate = false;
        emit CheckingForUpdateChanged();
        // A check that cannot start has no result that would continue the start-up.
        if (!mInitialized) {
            OnInitMainApp(mInitStartTime);
        }
    }
}

void TarvoApp::OnInitMainApp(quint64 aSplashStartTime) {
    if (mInitialized || mQuitting) {
        return;
    }
    if (mTrayIcon != nullptr) {
        mTrayMenu = new QMenu();
        mTrayMenu->setParent(nullptr);
        mShowAction = new QAction(Tr("L-&Show"), mTrayMenu);
        connect(mShowAction, &QAction::triggered, this, &TarvoApp::ShowMainWindow);
        mQuitAction = new QAction(Tr("L-&Quit"), mTrayMenu);
        connect(mQuitAction, &QAction::triggered, this, &TarvoApp::OnQuit, Qt::QueuedConnection);
        mStopSyncAction = new QAction(Tr("L-&Stop light sync"), mTrayMenu);
        connect(mStopSyncAction, &QAction::triggered, this, [this] { SetStreaming(false, SyncReason::User); });
        mStartSyncAction = new QAction(Tr("L-&Start light sync"), mTrayMenu);
        connect(mStartSyncAction, &QAction::triggered, this, [this] { SetStreaming(true, SyncReason::User); });
    }

    if (const auto api = mCoreAccess->GetQirAPI()) {
        mFeedbackListeners.push_back(api->AddFeedbackListener(
            [this](const qirstream::FeedbackMessage& message) { OnLightFeedback(message); }, {}, {}, {}));
    }
    if (mEnvironment.makeGraphicsSynchronizer) {
        mGraphicsLightSynchronizer = mEnvironment.makeGraphicsSynchronizer(mCoreAccess);
    }

    mCaptureTimer = new QTimer(this);
    mCaptureTimer->setObjectName("CaptureTimer");
    mCaptureTimer->setTimerType(Qt::PreciseTimer);
    connect(mCaptureTimer, &QTimer::timeout, this, &TarvoApp::OnScreenCapture);
    mReconnectTimer = new QTimer(this);
    mReconnectTimer->setObjectName("ReconnectTimer");

    const int mode = ParseAppModeName(mConfiguration->GetCoreConfig().GetAppMode().GetDefault());
    if (mode != mAppMode) {
        mAppMode = mode;
        emit AppModeChanged();
    }

    mMainWindow = LoadWindow("qrc:/UI/Application.qml");
    if (mMainWindow) {
        mMainWindow->setTitle(Tr("L-Corvane"));
        mMainWindow->hide();
        mMainWindow->installEventFilter(this);
    }

    mInitialized = true;
    emit AppUtil::Instance().AppIsInitialized(this);

    if (!mSilent) {
        mSplashTimer = new QTimer(this);
        mSplashTimer->setSingleShot(true);
        connect(mSplashTimer, &QTimer::timeout, this, &TarvoApp::OnSplashEnd);
        const auto minimum = static_cast<uint32_t>(mConfiguration->GetAppConfig().GetShowSplash());
        const auto elapsed = static_cast<uint32_t>(static_cast<uint64_t>(Util::GetMonotonicTimeMs()) - aSplashStartTime);
        mSplashTimer->start(static_cast<int>(elapsed > minimum ? 0u : minimum - elapsed));
    }

    if (mConfiguration->GetAppConfig().GetAgreement()) {
        mStartSyncPending =
            mConfiguration->GetAppConfig().GetStartSyncAtStartup() && UIType::IsCaptureMode(mAppMode);
        if (const auto api = mCoreAccess->GetQirAPI()) {
            Util::Log("Connecting to the bridge...\n");
            api->Connect(true);
        }
    }

    if (mTrayIcon != nullptr) {
        mTrayIcon->setContextMenu(mTrayMenu);
        mTrayMenu->addAction(mShowAction);
        mTrayMenu->addSeparator();
        mTrayMenu->addAction(mStopSyncAction);
        mTrayMenu->addAction(mStartSyncAction);
        mTrayMenu->addSeparator();
        mTrayMenu->addAction(mQuitAction);
        mStopSyncAction->setEnabled(false);
        mStartSyncAction->setEnabled(false);
    }
}

void TarvoApp::ShowMainWindow() {
    if (!mMainWindow) {
        return;
    }
    mMainWindow->show();
    mMainWindow->raise();
    mMainWindow->requestActivate();
}

bool TarvoApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mMainWindow && event->type() == QEvent::Close) {
        CloseMainWindow(static_cast<QCloseEvent*>(event));
        return !event->isAccepted();
    }
    if (watched == mAppUpdateWindow && event->type() == QEvent::Close) {
        QMetaObject::invokeMethod(this, &TarvoApp::OnQuit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TarvoApp::CloseMainWindow(QCloseEvent* event) {
    if (mTrayIcon != nullptr && mTrayIcon->isVisible()) {
        // The program lives in the tray: closing only hides the window.
        event->ignore();
        mMainWindow->hide();
        return;
    }
    // Without a tray nothing could bring a hidden window back: closing quits.
    event->accept();
    OnQuit();
}

void TarvoApp::OnQuit() {
    if (mTrayIcon != nullptr) {
        mTrayIcon->hide();
    }
    QTimer::singleShot(0, this, [] { QCoreApplication::quit(); });
}

void TarvoApp::OnUpdate() {
    if (mQuitting) {
        return;
    }
    mCoreAccess->Update();
    mConfiguration->Save(false);
    if (!mInitialized) {
        return;
    }
    AdvanceConnection();
    if (!mSyncStopped) {
        ShowLiveColors();
    }
    PlaceMainWindowOnce();
}

void TarvoApp::PlaceMainWindowOnce() {
    if (mWindowPlaced || !mMainWindow || !mMainWindow->isVisible()) {
        return;
    }
    mWindowPlaced = true;
    auto& position = mConfiguration->GetAppConfig().GetAppPos();
    // The smallest integer means no stored position: the window keeps its centred place.
    if (position.GetX() != std::numeric_limits<int>::min() && position.GetY() != std::numeric_limits<int>::min()) {
        mMainWindow->setPosition(position.GetX(), position.GetY());
    }
}

void TarvoApp::ShowLiveColors() {
    if (!mGraphicsLightSynchronizer || !UIType::IsCaptureMode(mAppMode)) {
        return;
    }
    const std::pair<unsigned, int32_t> panels[] = {{10, 0}, {8, 2}, {9, 1}};
    for (const auto& [area, panel] : panels) {
        double r = 0, g = 0, b = 0;
        mGraphicsLightSynchronizer->GetAreaColor(area, r, g, b);
        SetPanelColors(panel, r, g, b);
    }
}

void TarvoApp::SetPanelColors(int32_t panel, double red, double green, double blue) {
    const QColor colour = QColor::fromRgbF(static_cast<float>(std::clamp(red, 0.0, 1.0)),
                                           static_cast<float>(std::clamp(green, 0.0, 1.0)),
                                           static_cast<float>(std::clamp(blue, 0.0, 1.0)));
    QColor* target = panel == 0 ? &mLeftGlowColor : panel == 1 ? &mMiddleGlowColor : &mRightGlowColor;
    if (*target == colour) {
        return;
    }
    *target = colour;
    if (panel == 0) {
        emit LeftGlowColorChanged();
    } else if (panel == 1) {
        emit MiddleGlowColorChanged();
    } else {
        emit RightGlowColorChanged();
    }
}

void TarvoApp::Shutdown() {
    if (!mWindowShifted) {
        SaveWindowPosition();
        mConfiguration->Save(false);
    }
    StopOnlineServices();
    mQuitting = true;
    if (mOnlineServices) {
        mOnlineServices->Stop();
    }
    SetStreaming(false, SyncReason::SessionStopped);
    if (mConfiguration->GetAppConfig().GetTurnOffLightsAtShutdown()) {
        if (const auto api = mCoreAccess->GetQirAPI()) {
            api->SetAreaOn(false);
        }
    }
    mCoreAccess->UnInit();
    mFeedbackListeners.clear();
    delete mEngine;
    mEngine = nullptr;
    emit AppUtil::Instance().AppIsAboutToQuit();
}

void TarvoApp::SaveWindowPosition() {
    if (!mMainWindow) {
        return;
    }
    const QRect geometry = mMainWindow->geometry();
    auto& position = mConfiguration->GetAppConfig().GetAppPos();
    position.SetX(geometry.left());
    position.SetY(geometry.top());
}

void TarvoApp::OnClose(QQuickCloseEvent*) {
    // Not built yet.
}

void TarvoApp::OnTrayIconClicked(QSystemTrayIcon::ActivationReason) {
    // Not built yet.
}

void TarvoApp::OnMainWindowStartMoving() {
    // Not built yet.
}

void TarvoApp::OnMainWindowStopMoving() {
    // Not built yet.
}

void TarvoApp::OnConnectQir() {
    // Not built yet.
}

int32_t TarvoApp::AddWarningMessage(const QString& format) {
    // Not built yet.
    (void)format;
    return -1;
}

void TarvoApp::SetOnboardingStep(int step) {
    if (mOnboardingStep == step) {
        return;
    }
    mOnboardingStep = step;
    emit OnboardingStepChanged();
}

void TarvoApp::SetBridgeButtonTimer(float fraction) {
    if (mBridgeButtonTimer == fraction) {
        return;
    }
    mBridgeButtonTimer = fraction;
    emit BridgeButtonTimerChanged();
}

bool TarvoApp::loadAudioCaptureDriver() {
    // Not built yet.
    return false;
}

bool TarvoApp::GetAISupported() const {
    // Not built yet.
    return false;
}

QString TarvoApp::GetSupportCode() const {
    // Not built yet.
    return {};
}

}  // namespace Corvane

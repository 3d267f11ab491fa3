#include "Source/UI/App/TarvoApp.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Audio/LoopbackDevice.h"
#include "Source/Audio/PulseConnection.h"
#include "Source/Audio/TimeHelpers.h"
#include "Source/AudioCapture/IAudioCapturer.h"
#include "Source/Backend/IOnlineServices.h"
#include "Source/Backend/IUpdateClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/SecureConfiguration.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Monitors/NetworkMonitor.h"
#include "Source/Light/Sync/IAudioLightSynchronizer.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"
#include "Source/Music/MusicConfigurator.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/DeviceLightingClient.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/KeyboardHook.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/NetworkChangeMonitor.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/Tracker/AIContentTracker.h"
#include "Source/Tracker/AIContentTrackerHelper.h"
#include "Source/Tracker/AIDebugImage.h"
#include "Source/Tracker/ProcessTracker.h"
#include "Source/UI/App/Application.h"
#include "Source/UI/App/NativeEventFilter.h"
#include "Source/UI/App/PlatformAppHelpers.h"
#include "Source/UI/App/TarvoAppHost.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/AudioDebug.h"
#include "Source/UI/AudioDebugClient.h"
#include "Source/UI/CaptureDebugImage.h"
#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/IUserMessageHost.h"
#include "Source/UI/NotificationClient.h"
#include "Source/UI/QirSceneLightApi.h"
#include "Source/UI/Quick/CustomQuickWindow.h"
#include "Source/UI/Quick/IconImageProvider.h"
#include "Source/UI/Quick/ItemTreeProbe.h"
#include "Source/UI/Quick/SoftwareGlow.h"
#include "Source/UI/Quick/SoftwarePlate.h"
#include "Source/UI/Quick/WheelPixels.h"
#include "Source/UI/SceneCardController.h"
#include "Source/UI/Settings.h"
#include "Source/UI/UserMessageManager.h"
#include "qirstream/facade/QirStream.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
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
#include <cmath>
#include <limits>

namespace Corvane {

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("Corvane::TarvoApp", text);
}

// The tray picture of a resource; a small lamp drawn at run time while the resource is missing.
QIcon LoadTrayIcon(const char* resource) {
    if (QFile::exists(QString::fromLatin1(resource))) {
        return QIcon(QString::fromLatin1(resource));
    }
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

// The glyph of a template (mask) icon in `color`.
QImage TintedGlyph(const QImage& glyph, const QColor& color) {
    QImage tinted = glyph;
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

// Linux panels are light or dark and, unlike the macOS menu bar, do not tint a template icon: the
// glyph is drawn light inside a dark outline, which reads on both.
QIcon OutlinedTrayIcon(const QIcon& mask) {
    QIcon outlined;
    for (const int size : {16, 22, 24, 32, 44, 48}) {
        const QImage glyph =
            mask.pixmap(size - 2, size - 2).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (glyph.isNull()) {
            continue;
        }
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        const QImage outline = TintedGlyph(glyph, QColor(24, 24, 24));
        for (const QPoint offset : {QPoint(0, 1), QPoint(2, 1), QPoint(1, 0), QPoint(1, 2), QPoint(0, 0), QPoint(2, 2),
                                    QPoint(0, 2), QPoint(2, 0)}) {
            painter.drawImage(offset, outline);
        }
        painter.drawImage(QPoint(1, 1), TintedGlyph(glyph, QColor(245, 245, 245)));
        painter.end();
        outlined.addPixmap(QPixmap::fromImage(picture));
    }
    return outlined.isNull() ? mask : outlined;
}

}  // namespace

TarvoApp::TarvoApp(TarvoAppEnvironment environment)
    : mEnvironment(std::move(environment)), mSyncStartTime(std::chrono::steady_clock::now()) {
    const bool fromPackageManager = mEnvironment.canUpdateInstallation && !mEnvironment.canUpdateInstallation();
    if (fromPackageManager != mUpdatesFromPackageManager) {
        mUpdatesFromPackageManager = fromPackageManager;
        emit UpdatesFromPackageManagerChanged();
    }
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
    Util::Log("Starting initialization process %i...\n", silent ? 1 : 0);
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
    RegisterQmlTypes();

    Util::Log("Main app preinit...\n");
    mCoreAccess = std::make_shared<Core::CoreAccess>(mEnvironment.coreMakers);
    mCoreAccess->PreInit(self, mConfiguration);
    Util::Log("Main app preinit done\n");

    qInstallMessageHandler(&MessageHandler);
    QLoggingCategory::setFilterRules("qt.scenegraph.general=true");

    mEngine = new QQmlApplicationEngine();
    QQmlContext* context = mEngine->rootContext();
    context->setContextProperty("tarvo", this);

    mHost = std::make_shared<TarvoAppHost>(weak_from_this());
    mUserMessageManager = new UserMessageManager(this);
    mSettings = new Settings(this);
    mProcessTracker = new ProcessTracker(this);
    mMusicConfigurator = new MusicConfigurator(this);
    mSceneCardController = new SceneCardController(this);
    // Without a notification area nothing could bring a hidden window back: no tray icon then.
    if (mEnvironment.isSystemTrayAvailable && mEnvironment.isSystemTrayAvailable() &&
        qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        mTrayIcon = new QSystemTrayIcon(this);
    }
    mSettings->Init(mHost, context);
    mAIContentTracker = CreateAIContentTracker();
    PublishAIContentTrackerHelper(context);
    if (mEnvironment.makeOnlineServices) {
        mOnlineServices = mEnvironment.makeOnlineServices(mCoreAccess);
    }
    mUserMessageManager->Init(context, mHost, UI::CreateNotificationClient(mTrayIcon), mCoreAccess->GetExecutor());
    RegisterUserMessages();
    mSceneCardController->Init(context, mHost, std::make_shared<QirSceneLightApi>(mCoreAccess),
                               mCoreAccess->GetExecutor());
    context->setContextProperty("modelEntertainmentArea", QVariant::fromValue(mAreaList));
    context->setContextProperty("modelScene", QVariant::fromValue<QObject*>(nullptr));
    context->setContextProperty("modelBridge", QVariant::fromValue<QObject*>(nullptr));
    mMusicConfigurator->Init(context, mConfiguration, &AppUtil::Instance(), mHost);
    mEngine->addImageProvider("Icon", Util::CreateIconImageProvider());

    mSplashWindow = LoadWindow("qrc:/UI/LOADER_Splash.qml");
    mAppUpdateWindow = LoadWindow("qrc:/UI/LOADER_AppUpdate.qml");
    if (auto* updateWindow = qobject_cast<CustomQuickWindow*>(mAppUpdateWindow.data())) {
        updateWindow->Init(mSettings->GetAppScale(), CustomQuickWindow::kCentred, CustomQuickWindow::kCentred);
    }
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
    connect(&AppUtil::Instance(), SIGNAL(ShowMainWindow()), this, SLOT(ShowMainWindow()));
    connect(&AppUtil::Instance(), SIGNAL(OpenSettings(Corvane::UIType::SettingsSection)), this,
            SLOT(OnOpenSettings(Corvane::UIType::SettingsSection)));
    connect(&AppUtil::Instance(), SIGNAL(ShowWarningMessage(int32_t)), this, SLOT(OnShowWarningMessage(int32_t)));

    QTimer::singleShot(30, Qt::PreciseTimer, this, &TarvoApp::OnInit);
    return true;
}

void TarvoApp::RegisterQmlTypes() {
    CustomQuickWindow::Register();
    UIType::Register();
    SoftwareGlow::Register();
    SoftwarePlate::Register();
    WheelPixels::Register();
    static const bool registered = [] {
        qmlRegisterType<CaptureDebugImage>("CaptureDebugImage", 1, 0, "CorvaneCaptureDebugImage");
        qmlRegisterType<AIDebugImage>("AIDebugImage", 1, 0, "CorvaneAIDebugImage");
        return true;
    }();
    (void)registered;
}

void TarvoApp::PublishAIContentTrackerHelper(QQmlContext* context) {
    // The settings object owns the helper; the screens reach it as "aiContentTracker".
    auto* helper =
        new AIContentTrackerHelper(mSettings, mAIContentTracker, mHost.get(), mProcessTracker, mConfiguration);
    connect(mSettings, &Settings::AIDetectGameEventsEnabledChanged, helper,
            &AIContentTrackerHelper::OnAIDetectGameEventsEnabledChanged);
    connect(mSettings, &Settings::AISelectedAdapterChanged, helper,
            &AIContentTrackerHelper::OnAISelectedAdapterChanged);
    connect(mSettings, &Settings::AIEffectIntensityChanged, helper,
            &AIContentTrackerHelper::OnAIEffectIntensityChanged);
    connect(&AppUtil::Instance(), &AppUtil::StreamingChanged, helper, &AIContentTrackerHelper::OnSyncingChanged);
    connect(this, &TarvoApp::AppModeChanged, helper, &AIContentTrackerHelper::OnAppModeChanged);
    connect(helper, SIGNAL(AIError()), this, SLOT(OnAIError()));
    FollowAIDisplayRule(helper->GetWarningIndex());
    context->setContextProperty("aiContentTracker", helper);
}

void TarvoApp::RegisterUserMessages() {
    auto error = [this](const char* text) { return mUserMessageManager->AddErrorMessage(Tr(text)); };
    auto warning = [this](const char* text) { return mUserMessageManager->AddWarningMessage(Tr(text)); };
    mErrorAccessDenied = error("L-Access denied, please try to run the app with elevated privilege.");
    mErrorDesktopDuplicationLimit = error(
        "L-There is already the maximum number of applications using the Desktop Duplication API running, please "
        "close one of those applications and then try again.");
    mErrorDesktopModeUnsupported = error(
        "L-Your current desktop mode is not supported by this app. Please change your desktop mode and try again.");
    mErrorUnknown = error("L-Unknown error!");
    mErrorScreenRecordingDenied = error(
        "L-Access denied, please make sure to grant the Screen Recording permission to Corvane in System "
        "Preferences -> Security & Privacy -> Privacy.");
    mErrorAudioConfigUnsupported = error(
        "L-Your current audio configuration is not supported by this app. Please change your audio configuration "
        "and try again.");
    mErrorWrongAudioDriver =
        error("L-Wrong audio driver version. Please reinstall the latest Corvane version and try again.");
    mErrorAudioCapture = error("L-There was an error while capturing audio. Please try again.");
    mErrorMicrophoneDenied = error(
        "L-Microphone access denied, please grant microphone access to Corvane in the Security and Privacy panel "
        "of the System Preferences.");
    mErrorBridgeNotFound = error("L-Bridge not found.");
    mErrorBridgeDisconnected = error("L-Bridge disconnected.");
    mErrorCannotConnect = error(
        "L-We couldn't connect to your Qir Bridge. Make sure your Qir Bridge is connected to your home Wi-Fi "
        "network or search for another Qir Bridge.");
    mErrorCannotConnectLocalNetwork = error(
        "L-We couldn't connect to your Qir Bridge. Make sure your Qir Bridge is connected to your home Wi-Fi "
        "network or search for another Qir Bridge. Local Network access permission is also required for Corvane "
        "(System Settings > Privacy & Security > Local Network)");
    mErrorRazerLibrary = error("L-Failed to load Razer Chroma library.");
    mErrorCorsairConnect =
        error("L-Failed to connect to Corsair iCue. Please make sure the Corsair iCue app is running.");
    mErrorNVidiaProfile = error(
        "L-The current NVidia profile for this app is invalid. Please go into your NVidia Control Panel and make "
        "sure the preferred graphics processor is set to integrated. You must restart Corvane afterward.");
    mErrorGraphicsPreference = error(
        "L-The current graphics performance preference for this app might be wrong. Please go to Settings > "
        "Display > Graphics settings and make sure preference is set to \"Let Windows decide\" for Corvane. You "
        "must restart Corvane afterward.");
    mErrorInternal = error("L-Internal error!");
    mErrorManualAreaMultiDisplay =
        error("L-Manual capture area is not supported when syncing with more than one display.");
    mErrorCaptureTimeout = error(
        "L-A timeout occured while trying to capture the screen, please try again. If the issue persist, try to "
        "restart your Mac.");
    mErrorConnectionPoolExhausted = error(
        "L-Unable to reconnect because the bridge's connection pool is exhausted for this ip address. It should "
        "work again in a few minutes...");
    mErrorAIGpu = error("L-A critical gpu error happened while running AI.");
    // A developer's message: not translated.
    mErrorTest = mUserMessageManager->AddErrorMessage(QStringLiteral("This is a test message"));
    // Added after the messages of the first releases, whose indices stay.
    mErrorBridgeForgotThisComputer = error(
        "L-Your Qir Bridge no longer knows this computer. Press the push-link button on the bridge to connect again.");
    mErrorNoEntertainmentArea = error(
        "L-Your Qir Bridge is not yet set up for entertainment. To continue, go to settings in the Qir app to create an "
        "entertainment area.");
    mWarningLightsUnreachable =
        warning("L-%s may not be reachable, if you experience issues please make sure your lights are powered on");
    mWarningProtectedContent = warning(
        "L-Tarvo is trying to capture an application with potentially protected content. Be advised that it might "
        "not work...");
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

    if (mConfiguration->GetVersionComparison() > 0 && mSettings != nullptr) {
        // Written by an older version: the login item must point at this program's location.
        Util::Log("Upgrading register for startup...\n");
        auto* preferences = mSettings->GetGeneralPreferences();
        preferences->SetRegisterForStartup(preferences->GetRegisterForStartup(), false);
    }

    if (mTrayIcon != nullptr) {
        mTrayIconImage = OutlinedTrayIcon(LoadTrayIcon(":/UI/Images/Tarvo_TrayIcon_Mac.png"));
        mTrayIconColorImage = LoadTrayIcon(":/UI/Images/Tarvo_TrayIcon.png");
        mTrayIcon->setIcon(mTrayIconImage);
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
    Util::Log("Support code: %s\n", GetSupportCode().toUtf8().constData());

    mUpdateTimer = new QTimer(this);
    mUpdateTimer->setObjectName("UpdateTimer");
    connect(mUpdateTimer, &QTimer::timeout, this, &TarvoApp::OnUpdate);
    mUpdateTimer->start(33);

    const bool fromPackageManager = mEnvironment.canUpdateInstallation && !mEnvironment.canUpdateInstallation();
    if (fromPackageManager != mUpdatesFromPackageManager) {
        mUpdatesFromPackageManager = fromPackageManager;
        emit UpdatesFromPackageManagerChanged();
    }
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
    mDownloadUpdateError = false;
    emit DownloadUpdateErrorChanged();
    if (!checking) {
        return;
    }
    Util::Log("Checking for updates...\n");
    std::string betaId;
    if (mConfiguration->GetAppConfig().GetBetaUser()) {
        betaId = GetSupportCode().toStdString();
        Util::Log("Checking for updates is beta user\n");
    }
    const auto client = mOnlineServices ? mOnlineServices->GetUpdateClient() : nullptr;
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    const bool started =
        client && executor &&
        client->CheckForUpdate(
            [weakSelf, executor](bool updateAvailable, const std::string& version, bool mandatory,
                                 bool serviceReached) {
                // The client answers on its own thread; the result is handled on the next pump tick.
                executor->QueueTask([weakSelf, updateAvailable, version, mandatory, serviceReached] {
                    if (const auto self = weakSelf.lock()) {
                        self->OnCheckForUpdateCompleted(updateAvailable, version, mandatory, serviceReached);
                    }
                });
            },
            betaId, UpdateCheckBound());
    if (!started) {
        // A check that cannot start did not reach the service either (and has no result that
        // would continue the start-up).
        OnCheckForUpdateFailed();
    }
}

void TarvoApp::OnInitMainApp(quint64 aSplashStartTime) {
    if (mInitialized || mQuitting) {
        return;
    }
    ObserveApplicationActivation(this, mSilent);
    CreateTrayActions();

    RegisterFeedbackListeners();
    mProcessTracker->Init(mEngine->rootContext(), mHost.get(), mConfiguration, mCoreAccess, this, &AppUtil::Instance());
    RegisterConnectionListener();
    if (mEnvironment.makeGraphicsSynchronizer) {
        mGraphicsLightSynchronizer = mEnvironment.makeGraphicsSynchronizer(mCoreAccess);
    }
    if (mEnvironment.makeAudioSynchronizer) {
        mAudioLightSynchronizer = mEnvironment.makeAudioSynchronizer(mCoreAccess);
    }
    InitKeyboardShortcuts();
    LoadShortcuts();
    mDeviceLightingClient = DeviceLighting::DeviceLightingClient::Create(mCoreAccess->GetExecutor());

    auto* preferences = mSettings->GetGeneralPreferences();
    connect(preferences, &GeneralPreferences::RazerEnabledChanged, this, &TarvoApp::OnRazerEnabledChanged);
    connect(preferences, &GeneralPreferences::CorsairEnabledChanged, this, &TarvoApp::OnCorsairEnabledChanged);
    connect(preferences, &GeneralPreferences::SelectedTrimeanSamplesChanged, this,
            &TarvoApp::OnSelectedTrimeanSamplesChanged);
    InitUiState();
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(0);
    }
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    Util::RegisterNetworkChangeCallback([weakSelf] {
        if (const auto self = weakSelf.lock()) {
            self->OnNetworkChange();
        }
    });
    WatchNetworkReturn();

    CreateTimers();
    ConnectStateSignals();
    SetAppMode(
        static_cast<UIType::AppMode>(ParseAppModeName(mConfiguration->GetCoreConfig().GetAppMode().GetDefault())));
    mCrashDumpUploadTimer = MakeTimer("CrashDumpUploadTimer", 1000, &TarvoApp::OnUploadCrashDump);
    mCrashDumpUploadTimer->start();
    mScreenSaverCheckTimer = MakeTimer("ScreenSaverCheckTimer", 2000, &TarvoApp::OnCheckScreenSaver);

    const std::weak_ptr<Core::CoreAccess> weakCore = mCoreAccess;
    mAudioDebugClient = std::make_shared<AudioDebugClient>(mConfiguration, [weakCore]() -> std::optional<double> {
        const auto core = weakCore.lock();
        const auto capturer = core ? core->GetAudioCapturer() : nullptr;
        if (!capturer) {
            return std::nullopt;
        }
        return capturer->GetAudioInfo().bufferDurationMs;
    });
    mEngine->rootContext()->setContextProperty("audioDebugClient", mAudioDebugClient.get());
    mAudioDebug = std::make_shared<AudioDebug>(mCoreAccess->GetExecutor());
    mEngine->rootContext()->setContextProperty("audioDebug", mAudioDebug.get());

    LoadMainWindows();
    // A test aid, off unless its variable is set (see ItemTreeProbe).
    ItemTreeProbe::StartFromEnvironment(this);

    if (mConfiguration->GetAppConfig().GetDeveloperMode()) {
        SetDeveloperMode(true);
    }
    OnAIDetectGameEventsEnabledChanged();
    mInitialized = true;
    emit AppUtil::Instance().AppIsInitialized(this);

    if (!mSilent) {
        mSplashTimer = new QTimer(this);
        mSplashTimer->setSingleShot(true);
        connect(mSplashTimer, &QTimer::timeout, this, &TarvoApp::OnSplashEnd);
        const auto minimum = static_cast<uint32_t>(mConfiguration->GetAppConfig().GetShowSplash());
        const auto elapsed =
            static_cast<uint32_t>(static_cast<uint64_t>(Util::GetMonotonicTimeMs()) - aSplashStartTime);
        mSplashTimer->start(static_cast<int>(elapsed > minimum ? 0u : minimum - elapsed));
    }

    if (mConfiguration->GetAppConfig().GetAgreement()) {
        // A fresh search: connects to the known bridge or looks for one.
        mSearching = false;
        SetSearching(true);
    } else {
        // First start: the terms come first, no connection yet.
        mFirstConnection = false;
        SetOnboardingStep(0);
    }

    if (mTrayIcon != nullptr && mTrayMenu != nullptr) {
        mTrayIcon->setContextMenu(mTrayMenu);
        mTrayMenu->addAction(mShowAction);
        mTrayMenu->addSeparator();
        mTrayMenu->addAction(mStopSyncAction);
        mTrayMenu->addAction(mStartSyncAction);
        mTrayMenu->addSeparator();
        mTrayMenu->addAction(mQuitAction);
        mStopSyncAction->setEnabled(false);
        mStartSyncAction->setEnabled(false);
        connect(mTrayIcon, &QSystemTrayIcon::activated, this, &TarvoApp::OnTrayIconClicked);
    }
}

void TarvoApp::CreateTrayActions() {
    // Menus are widgets: without the widget application there is no tray either.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    mTrayMenu = new QMenu();
    mShowAction = new QAction(Tr("L-&Show"), mTrayMenu);
    connect(mShowAction, &QAction::triggered, this, &TarvoApp::ShowMainWindow);
    mQuitAction = new QAction(Tr("L-&Quit"), mTrayMenu);
    connect(mQuitAction, &QAction::triggered, this, &TarvoApp::OnQuit, Qt::QueuedConnection);
    mShowDebugImageAction = new QAction(QStringLiteral("&Show Debug Image Window"), mTrayMenu);
    connect(mShowDebugImageAction, &QAction::triggered, this, [this] { ShowWindow(mDebugScreenCaptureWindow); });
    mShowDebugAIAction = new QAction(QStringLiteral("&Show Debug AI Window"), mTrayMenu);
    connect(mShowDebugAIAction, &QAction::triggered, this, [this] { ShowWindow(mDebugAIWindow); });
    mShowDebugAudioAction = new QAction(QStringLiteral("&Show Debug Audio Window"), mTrayMenu);
    connect(mShowDebugAudioAction, &QAction::triggered, this, [this] {
        ShowWindow(mDebugAudioWindow);
        ShowWindow(mDebugMusicConfigWindow);
    });
    mStopSyncAction = new QAction(Tr("L-&Stop light sync"), mTrayMenu);
    connect(mStopSyncAction, &QAction::triggered, this, [this] { SetStreaming(false, SyncReason::User, true, true); });
    mStartSyncAction = new QAction(Tr("L-&Start light sync"), mTrayMenu);
    connect(mStartSyncAction, &QAction::triggered, this, [this] { SetStreaming(true, SyncReason::User, true, true); });
}

void TarvoApp::ShowWindow(QWindow* window) {
    if (window != nullptr) {
        window->show();
    }
}

QTimer* TarvoApp::MakeTimer(const char* name, int intervalMs, void (TarvoApp::*slot)()) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    connect(timer, &QTimer::timeout, this, slot);
    return timer;
}

void TarvoApp::CreateTimers() {
    mCaptureTimer = MakeTimer("CaptureTimer", 16, &TarvoApp::OnScreenCapture);
    mCaptureTimer->setTimerType(Qt::PreciseTimer);
    mOverlayTimer = MakeTimer("OverlayTimer", 1, &TarvoApp::OnOverlayUpdate);
    mBrightnessUpdateTimer = MakeTimer("BrightnessUpdateTimer", 500, &TarvoApp::OnBrightnessUpdate);
    mLastCheckForUpdateTimer = MakeTimer("LastCheckForUpdateTimer", 60000, &TarvoApp::OnLastCheckForUpdateUpdate);
    mLastCheckForUpdateTimer->start();
    if (!mAppUpdateAvailable) {
        mAutoCheckForUpdateTimer = new QTimer(this);
        mAutoCheckForUpdateTimer->setObjectName("AutoCheckForUpdateTimer");
        connect(mAutoCheckForUpdateTimer, &QTimer::timeout, this, [this] { SetCheckingForUpdate(true); });
        mAutoCheckForUpdateTimer->start(86400000);
    }
    mStatsTimer = MakeTimer("StatsTimer", 60000, &TarvoApp::OnStats);
    mStatsTimer->start();
    mCaptureBlockTimer = MakeTimer("CaptureBlockTimer", 1000, &TarvoApp::OnCaptureBlockEnded);
    mReconnectTimer = MakeTimer("ReconnectTimer", static_cast<int>(mConfiguration->GetAppConfig().GetReconnect()),
                                &TarvoApp::OnReconnectEnded);
}

void TarvoApp::ConnectStateSignals() {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, &TarvoApp::OnApplicationStateChange);
    }
    connect(&mSelectedArea, &AreaDataObject::GroupBrightnessChanged, this, &TarvoApp::OnGroupBrightnessChanged);
    connect(&mSelectedArea, &AreaDataObject::GroupBrightnessChangedDoUpdate, this,
            &TarvoApp::OnGroupBrightnessChangedDoUpdate);
    connect(&mSelectedArea, &AreaDataObject::StreamingBrightnessChanged, this, &TarvoApp::OnStreamingBrightnessChanged);
    connect(&mSelectedArea, &AreaDataObject::EnabledChanged, this, &TarvoApp::OnEnabledChanged);
    connect(&mSelectedArea, &AreaDataObject::EnabledChangedDoUpdate, this, &TarvoApp::OnEnabledChangedDoUpdate);
    connect(this, &TarvoApp::SelectedAreaChanged, this, &TarvoApp::OnSelectedAreaChanged);
    connect(&mSelectedArea, &AreaDataObject::IndexChanged, this, &TarvoApp::OnUpdateContextMenuItem);
    connect(this, &TarvoApp::ConnectedChanged, this, &TarvoApp::OnUpdateContextMenuItem);
    connect(this, qOverload<SyncReason>(&TarvoApp::StreamingChanged), this, &TarvoApp::OnUpdateContextMenuItem);
    connect(this, &TarvoApp::AppModeChanged, this, &TarvoApp::OnUpdateContextMenuItem);
    connect(mSettings, SIGNAL(AIDetectGameEventsEnabledChanged()), this, SLOT(OnAIDetectGameEventsEnabledChanged()));
    connect(mProcessTracker, SIGNAL(AIDetectGameEventsEnabledChanged()), this,
            SLOT(OnAIDetectGameEventsEnabledChanged()));
    connect(mProcessTracker, SIGNAL(GameEnabledChanged(Corvane::GameCardDataObject*)), this,
            SLOT(OnAIDetectGameEventsEnabledChanged()));
}

void TarvoApp::LoadMainWindows() {
    const float scale = mSettings->GetAppScale();
    auto& position = mConfiguration->GetAppConfig().GetAppPos();
    mMainWindow = LoadWindow("qrc:/UI/Application.qml");
    mDebugMusicConfigWindow = LoadWindow("qrc:/UI/DEBUG_MusicConfig.qml");
    mDebugAudioWindow = LoadWindow("qrc:/UI/DEBUG_Audio.qml");
    mDebugScreenCaptureWindow = LoadWindow("qrc:/UI/DEBUG_ScreenCapture.qml");
    mDebugAIWindow = LoadWindow("qrc:/UI/DEBUG_AI.qml");
    if (!mMainWindow) {
        return;
    }
    if (!IsWindowPositionVisible(GetMainWindow(), position.GetX(), position.GetY(), scale)) {
        position.ResetX();
        position.ResetY();
    }
    if (auto* window = qobject_cast<CustomQuickWindow*>(mMainWindow.data())) {
        window->Init(scale, CustomQuickWindow::kCentred, CustomQuickWindow::kCentred);
        connect(window, &CustomQuickWindow::StartMoveWindow, this, &TarvoApp::OnMainWindowStartMoving);
        connect(window, &CustomQuickWindow::StopMoveWindow, this, &TarvoApp::OnMainWindowStopMoving);
    }
    mMainWindow->setTitle(Tr("L-Corvane"));
    mMainWindow->hide();
    connect(mMainWindow, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(OnClose(QQuickCloseEvent*)));
}

void TarvoApp::ShowMainWindow() {
    if (!mMainWindow) {
        return;
    }
    if (!mApplicationActive) {
        mApplicationActive = true;
        emit ApplicationActiveChanged();
        if (mAnalyticsClient) {
            mAnalyticsClient->TrackEvent(1);
        }
    }
    if (mShowSplash || mShowAppUpdateWindow) {
        return;
    }
    if (!mMainWindow->isVisible()) {
        mMainWindow->show();
    }
    mMainWindow->raise();
    mMainWindow->requestActivate();
    // Also from behind another program's window (a click on a desktop notice).
    ActivateApplication(mMainWindow.data());
}

bool TarvoApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mAppUpdateWindow && event->type() == QEvent::Close) {
        // Closing the update window quits, after the close has been handled.
        QMetaObject::invokeMethod(this, &TarvoApp::OnQuit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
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
    if (mInstallerRunning && mInstallerFuture.valid() &&
        mInstallerFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        mInstallerRunning = false;
        if (!mTestMode) {
            // The installer takes over: the program makes room for the new version.
            if (mTrayIcon != nullptr) {
                mTrayIcon->hide();
            }
            QTimer::singleShot(0, this, [] { QCoreApplication::quit(); });
            return;
        }
    }
    if (!mInitialized) {
        return;
    }
    if (!AdvanceOnboarding() && !mSyncStopped) {
        CollectUsageStatistics();
        ShowLiveColors();
    }
    if (mRefreshFormPending) {
        OnRefreshFormQirData();
        mRefreshFormPending = false;
    }
    ApplyStartupSceneOnce();
    PlaceMainWindowOnce();
}

bool TarvoApp::AdvanceOnboarding() {
    switch (mOnboardingStep) {
    case 1:
        if (mConnected && !UserHasAgreed()) {
            mPairedBeforeAgreement = true;
        } else if (mConnected && !mPairedBeforeAgreement && mUserMessageManager != nullptr) {
            mUserMessageManager->ClearErrorMessage(mErrorCannotConnect);
            mUserMessageManager->ClearErrorMessage(mErrorCannotConnectLocalNetwork);
            SetOnboardingStep(3);
        }
        return true;
    case 2: {
        if (mConnected) {
            SetOnboardingStep(3);
            return true;
        }
        // The bridge's link button: 30 seconds, counted down from 1 to 0. A tick that comes late (a
        // busy machine) counts the time that really passed, so that the wait stays 30 seconds.
        const std::int64_t now = Util::GetMonotonicTimeMs();
        const std::int64_t interval = mUpdateTimer->interval();
        const std::int64_t elapsed = mBridgeButtonTickMs > 0 ? std::max(interval, now - mBridgeButtonTickMs) : interval;
        mBridgeButtonTickMs = now;
        float value = mBridgeButtonTimer - static_cast<float>(elapsed) / 30000.0f;
        if (value <= 0.0f) {
            EndPushLinkWait();
            value = 0.0f;
        }
        SetBridgeButtonTimer(value);
        return true;
    }
    case 3: {
        const auto api = mCoreAccess->GetQirAPI();
        if (!mNoAreaAvailable && api && api->GetAreaCount() == 1 && UserHasAgreed()) {
            SetOnboardingStep(-1);
        }
        return true;
    }
    default:
        return false;
    }
}

void TarvoApp::ApplyStartupSceneOnce() {
    if (!mStartupScenePending || mSceneCardController == nullptr || mSceneCardController->GetLoading()) {
        return;
    }
    mStartupScenePending = false;
    const auto api = mCoreAccess->GetQirAPI();
    if (!api) {
        return;
    }
    auto* preferences = mSettings->GetGeneralPreferences();
    const int index = preferences->GetStartupScene();
    if (mSceneCardController->GetScene(index, mSelectedArea) != nullptr) {
        SetAppMode(UIType::Scenes);
        SetPreset(index);
        return;
    }
    // The scene is gone: forget it and just switch the lights on.
    preferences->SetStartupScene(-1, false);
    api->SetAreaOn(true);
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
    if (mDeviceLightingClient) {
        mDeviceLightingClient->Start();
    }
    // The panels show the colours only in the main window: while it is hidden (in the tray) each new
    // colour would still run the glow's bindings on this thread. The first tick after it is shown
    // brings them up to date.
    const bool panelsShown = !mMainWindow || mMainWindow->isVisible();
    double r = 0, g = 0, b = 0;
    if (UIType::IsCaptureMode(mAppMode) && mGraphicsLightSynchronizer) {
        const std::pair<unsigned, int32_t> panels[] = {{10, 0}, {8, 2}, {9, 1}};
        for (const auto& [area, panel] : panels) {
            mGraphicsLightSynchronizer->GetAreaColor(area, r, g, b);
            if (panelsShown) {
                SetPanelColors(panel, r, g, b);
            }
        }
        mGraphicsLightSynchronizer->GetAreaColor(4, r, g, b);
    } else if (mAppMode == UIType::Audio && mAudioLightSynchronizer) {
        for (int channel = 0; channel < 3; ++channel) {
            mAudioLightSynchronizer->GetChannelColor(channel, r, g, b);
            if (panelsShown) {
                SetPanelColors(channel, r, g, b);
            }
        }
    } else {
        return;
    }
    if (mDeviceLightingClient) {
        mDeviceLightingClient->SetColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    }
}

void TarvoApp::SetPanelColors(int32_t panel, double red, double green, double blue) {
    // Eight bits a component, what a screen shows: a colour creeping by less than one step must not
    // make the window draw again.
    const auto component = [](double value) {
        return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    };
    const QColor colour(component(red), component(green), component(blue));
    switch (panel) {
    case 0:
        SetLeftGlowColor(colour);
        SetLeftPlateColor(colour);
        break;
    case 1:
        SetMiddleGlowColor(colour);
        SetMiddlePlateColor(colour);
        break;
    default:
        SetRightGlowColor(colour);
        SetRightPlateColor(colour);
        break;
    }
}

void TarvoApp::Shutdown() {
    if (!mWindowShifted) {
        SaveWindowPosition();
        mConfiguration->Save(false);
    }
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(5);
    }
    mQuitting = true;
    if (mOnlineServices) {
        mOnlineServices->Stop();
    }
    RemoveActivationObservers();
    SetStreaming(false, SyncReason::SessionStopped, false, false);
    if (const auto api = mCoreAccess->GetQirAPI()) {
        // Also an area that a lost session left claimed at the bridge, before the lights are set.
        api->Deactivate(false);
    }
    // The lamps of an area that another application streams to are that application's to set.
    if (mConfiguration->GetAppConfig().GetTurnOffLightsAtShutdown() && !IsSelectedAreaAnotherApplications()) {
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
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->StopRecording();
    }
    const auto quit = [this] { QTimer::singleShot(0, this, [] { QCoreApplication::quit(); }); };
    if (mSettings != nullptr && mSettings->GetGeneralPreferences()->GetCloseButtonTerminate()) {
        if (mTrayIcon != nullptr) {
            mTrayIcon->hide();
        }
        quit();
        return;
    }
    if (IsSystemQuitting()) {
        return;
    }
    // Without a tray nothing could bring a hidden window back: closing quits.
    if (mTrayIcon == nullptr || !mTrayIcon->isVisible()) {
        quit();
        return;
    }
    if (mApplicationActive) {
        mApplicationActive = false;
        emit ApplicationActiveChanged();
        if (mAnalyticsClient) {
            mAnalyticsClient->TrackEvent(2);
        }
    }
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(3);
    }
    if (mConfiguration->GetAppConfig().GetShowFirstTimeNotifTray() && mUserMessageManager != nullptr) {
        // Said until the desktop showed it once: a notice no one took told the user nothing.
        const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
        mUserMessageManager->ShowOSNotification(
            Tr("L-Information"),
            Tr("L-The program will keep running in the system tray. To terminate the program, choose Quit in the "
               "context menu of the Qir menu bar item."),
            5000, OSNotificationType::Information, UIType::Messaging, true, [weakSelf](bool shown) {
                const auto self = weakSelf.lock();
                if (shown && self) {
                    self->mConfiguration->GetAppConfig().SetShowFirstTimeNotifTray(false);
                }
            });
    }
    HideFromDock();
}

void TarvoApp::OnTrayIconClicked(QSystemTrayIcon::ActivationReason) {
    // The menu is the only answer to a click.
}

void TarvoApp::OnMainWindowStartMoving() {
    mWindowShifted = false;
}

void TarvoApp::OnMainWindowStopMoving() {
    SaveWindowPosition();
}

void TarvoApp::OnConnectQir() {
    mSearching = false;
    SetSearching(true);
}

int32_t TarvoApp::AddWarningMessage(const QString& format) {
    return mUserMessageManager != nullptr ? mUserMessageManager->AddWarningMessage(format) : -1;
}

bool TarvoApp::UserHasAgreed() const {
    return mTermsAccepted || mConnectToNewBridge || mConfiguration->GetAppConfig().GetAgreement();
}

void TarvoApp::SetTermsAccepted(bool accepted) {
    if (accepted == mTermsAccepted) {
        return;
    }
    mTermsAccepted = accepted;
    emit TermsAcceptedChanged();
}

void TarvoApp::SetPushLinkTimedOut(bool timedOut) {
    if (timedOut == mPushLinkTimedOut) {
        return;
    }
    mPushLinkTimedOut = timedOut;
    emit PushLinkTimedOutChanged();
}

void TarvoApp::EndPushLinkWait() {
    Util::Log("The push-link wait ran out; the pairing was stopped\n");
    const auto api = mCoreAccess->GetQirAPI();
    if (const auto stream = api ? api->GetStream() : nullptr) {
        stream->Abort();
    }
    // Back to the bridge page, which searches again; the page says why (entering a step clears it).
    SetOnboardingStep(1);
    SetPushLinkTimedOut(true);
}

void TarvoApp::SetOnboardingStep(int step) {
    const auto track = [this](size_t event) {
        if (mAnalyticsClient) {
            mAnalyticsClient->TrackEvent(event);
        }
    };
    if (step == -1 && mOnboardingStep >= 0 && !UserHasAgreed()) {
        // Finishing stores the agreement and sends what needs it: not before the box is ticked.
        Util::Log("The onboarding waits for the terms to be accepted\n");
        return;
    }
    if (step != mOnboardingStep) {
        SetPushLinkTimedOut(false);
        mPairedBeforeAgreement = false;
    }
    while (true) {
        if (step == mOnboardingStep) {
            return;
        }
        Util::Log("Onboarding step %d\n", step);
        mOnboardingStep = step;
        if (step == 2 && mConnected) {
            // Already paired: the push-link step is skipped.
            step = 3;
            continue;
        }
        break;
    }
    switch (step) {
    case 2:
        mBridgeButtonTickMs = 0;
        if (mBridgeButtonTimer != 1.0f) {
            mBridgeButtonTimer = 1.0f;
            emit BridgeButtonTimerChanged();
        }
        track(33);
        break;
    case -1:
        mConfiguration->GetAppConfig().SetAgreement(true);
        if (mAnalyticsClient) {
            mAnalyticsClient->Flush();
        }
        if (mCrashDumpAwaitsAgreement) {
            OnUploadCrashDump();
        }
        mRefreshFormPending = true;
        SetConnectToNewBridge(false);
        track(35);
        track(32);
        break;
    case 3: {
        const auto api = mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
        if (!mNoAreaAvailable && api && api->GetAreaCount() == 1 && UserHasAgreed()) {
            SetOnboardingStep(-1);
            return;
        }
        track(34);
        break;
    }
    case 1:
        if (mConnectingManually) {
            mConnectingManually = false;
            emit ConnectingManuallyChanged();
        }
        mSearching = false;
        SetSearching(true);
        break;
    default:
        break;
    }
    emit OnboardingStepChanged();
}

void TarvoApp::SetBridgeButtonTimer(float fraction) {
    if (mBridgeButtonTimer == fraction) {
        return;
    }
    mBridgeButtonTimer = fraction;
    emit BridgeButtonTimerChanged();
}

bool TarvoApp::IsSelectingCaptureZone() const {
    return mOverlayTimer != nullptr && mOverlayTimer->isActive();
}

bool TarvoApp::loadAudioCaptureDriver() {
    // The loopback device is a null sink of the user's own sound server: no administrator rights,
    // the module and its arguments are fixed.
    Audio::PulseConnection connection("Corvane");
    if (!connection.Connect()) {
        Util::Log("Unable to reach the sound server to load the audio capture device\n");
        return false;
    }
    const bool loaded = Audio::LoopbackDevice::Load(connection);
    Util::Log("Audio capture device %s\n", loaded ? "loaded" : "could not be loaded");
    return loaded;
}

bool TarvoApp::GetAISupported() const {
    // The detector runs on the CPU through the inference layer that every build has.
    return true;
}

QString TarvoApp::GetSupportCode() const {
    return mAnalyticsClient ? QString::fromStdString(mAnalyticsClient->GetDeviceId()) : QString();
}

}  // namespace Corvane

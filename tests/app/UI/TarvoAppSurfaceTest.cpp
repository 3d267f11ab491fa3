#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/UIType.h"
#include "tests/common/app/AppFakes.h"
#include "tests/common/app/OnlinePeerFixture.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// The QML screens bind to the application object by name and the meta-methods by index: these
// tables pin its whole meta-object, so that a reordered or retyped entry fails here first.

namespace Corvane {
namespace {

struct PropertyRow {
    int index;
    const char* name;
    const char* type;
    bool writable;
    const char* notify;
};

const PropertyRow kProperties[] = {
    {0, "selectedBridge", "QObject*", true, "SelectedBridgeChanged()"},
    {1, "connected", "bool", true, "ConnectedChanged()"},
    {2, "streaming", "bool", true, "StreamingChanged(Corvane::SyncReason)"},
    {3, "appMode", "Corvane::UIType::AppMode", true, "AppModeChanged()"},
    {4, "selectedArea", "QObject*", true, "SelectedAreaChanged()"},
    {5, "capturing", "int", true, "CapturingChanged()"},
    {6, "shortcuts", "QStringList", true, "ShortcutsChanged()"},
    {7, "captureBlocked", "bool", true, "CaptureBlockedChanged()"},
    {8, "bridgesFound", "int", true, "BridgesFoundChanged()"},
    {9, "onboardingStep", "int", true, "OnboardingStepChanged()"},
    {10, "preset", "int", true, "PresetChanged()"},
    {11, "withAudio", "bool", true, "WithAudioChanged()"},
    {12, "leftGlowColor", "QColor", true, "LeftGlowColorChanged()"},
    {13, "leftPlateColor", "QColor", true, "LeftPlateColorChanged()"},
    {14, "rightGlowColor", "QColor", true, "RightGlowColorChanged()"},
    {15, "rightPlateColor", "QColor", true, "RightPlateColorChanged()"},
    {16, "middleGlowColor", "QColor", true, "MiddleGlowColorChanged()"},
    {17, "middlePlateColor", "QColor", true, "MiddlePlateColorChanged()"},
    {18, "audioEnabled", "bool", true, "AudioEnabledChanged()"},
    {19, "searching", "bool", true, "SearchingChanged()"},
    {20, "showSplash", "bool", true, "ShowSplashChanged()"},
    {21, "connectToNewBridge", "bool", true, "ConnectToNewBridgeChanged(bool)"},
    {22, "bridgeButtonTimer", "float", true, "BridgeButtonTimerChanged()"},
    {23, "usingOpenCL", "bool", true, "UsingOpenCLChanged()"},
    {24, "openSettings", "bool", true, "OpenSettingsChanged(bool)"},
    {25, "showHelp", "bool", true, "ShowHelpChanged()"},
    {26, "settingsScreen", "Corvane::UIType::SettingsSection", true, "SettingsScreenChanged()"},
    {27, "networkName", "QString", true, "NetworkNameChanged()"},
    {28, "colorPaletteIndex", "int", true, "ColorPaletteChanged()"},
    {29, "appVersion", "QString", true, "AppVersionChanged()"},
    {30, "captureZoneResetted", "bool", true, "CaptureZoneResettedChanged()"},
    {31, "firstCropZone", "bool", true, "FirstCropZoneChanged()"},
    {32, "appUpdateAvailable", "bool", true, "AppUpdateAvailableChanged()"},
    {33, "checkingForUpdate", "bool", true, "CheckingForUpdateChanged()"},
    {34, "appUpdateVersion", "QString", true, "AppUpdateVersionChanged()"},
    {35, "installingUpdate", "bool", true, "InstallingUpdateChanged()"},
    {36, "lastCheckForUpdate", "int", true, "LastCheckForUpdateChanged()"},
    {37, "mandatoryAppUpdate", "bool", true, "MandatoryAppUpdateChanged()"},
    {38, "downloadProgress", "int", true, "DownloadProgressChanged()"},
    {39, "downloadUpdateError", "bool", true, "DownloadUpdateErrorChanged()"},
    {40, "connectingManually", "bool", true, "ConnectingManuallyChanged()"},
    {41, "manualIP", "QString", true, "ManualIPChanged()"},
    {42, "videoCaptureEnabled", "bool", true, "VideoCaptureEnabledChanged()"},
    {43, "onBoardingConnectToNewBridge", "bool", true, "OnBoardingConnectToNewBridgeChanged()"},
    {44, "audioCaptureDriverNotLoaded", "bool", true, "AudioCaptureDriverNotLoadedChanged()"},
    {45, "licenses", "QString", true, "LicensesChanged()"},
    {46, "streamFeedbackAllowed", "bool", false, "OnStreamFeedbackAllowedChanged()"},
    {47, "applicationActive", "int", true, "ApplicationActiveChanged()"},
    {48, "supportCode", "QString", false, "OnSupportCodeChanged()"},
    {49, "chooseEntertainmentArea", "bool", true, "ChooseEntertainmentAreaChanged()"},
    {50, "developerMode", "bool", true, "DeveloperModeChanged()"},
    {51, "loggingEnabled", "bool", true, "LoggingEnabledChanged()"},
    {52, "screenCaptureMode", "int", true, "ScreenCaptureModeChanged()"},
    {53, "screenCaptureIsAsync", "bool", true, "ScreenCaptureIsAsyncChanged()"},
    {54, "downsizeCapture", "bool", true, "DownsizeCaptureChanged()"},
    {55, "appLang", "QString", false, "AppLangChanged()"},
    {56, "linkToZoneSupported", "bool", false, "LinkToZoneSupportedChanged()"},
    {57, "networkIsWireless", "bool", true, "NetworkIsWirelessChanged()"},
    {58, "showWhatsNew", "bool", true, "ShowWhatsNewChanged()"},
    {59, "whatsNewText", "QString", false, "OnWhatsNewTextChanged()"},
    {60, "appHasElevatedPrivileges", "bool", false, "AppHasElevatedPrivilegesChanged()"},
    {61, "aiSupported", "bool", false, "AISupportedChanged()"},
    {62, "termsAccepted", "bool", true, "TermsAcceptedChanged()"},
    {63, "pushLinkTimedOut", "bool", false, "PushLinkTimedOutChanged()"},
    {64, "updateCheckFailed", "bool", false, "UpdateCheckFailedChanged()"},
    {65, "updatesFromPackageManager", "bool", false, "UpdatesFromPackageManagerChanged()"},
    {66, "screenCaptureMethods", "QStringList", false, "ScreenCaptureModeChanged()"},
    {67, "screenCaptureMethod", "QString", false, "ScreenCaptureModeChanged()"},
};

struct MethodRow {
    int index;
    const char* signature;
    QMetaMethod::MethodType kind;
    const char* returnType;
};

const MethodRow kMethods[] = {
    {0, "SelectedBridgeChanged()", QMetaMethod::Signal, "void"},
    {1, "ConnectedChanged()", QMetaMethod::Signal, "void"},
    {2, "StreamingChanged(Corvane::SyncReason)", QMetaMethod::Signal, "void"},
    {3, "StreamingChanged()", QMetaMethod::Signal, "void"},
    {4, "AppModeChanged()", QMetaMethod::Signal, "void"},
    {5, "SelectedAreaChanged()", QMetaMethod::Signal, "void"},
    {6, "ShortcutsChanged()", QMetaMethod::Signal, "void"},
    {7, "CapturingChanged()", QMetaMethod::Signal, "void"},
    {8, "CaptureBlockedChanged()", QMetaMethod::Signal, "void"},
    {9, "BridgesFoundChanged()", QMetaMethod::Signal, "void"},
    {10, "OnboardingStepChanged()", QMetaMethod::Signal, "void"},
    {11, "PresetChanged()", QMetaMethod::Signal, "void"},
    {12, "WithAudioChanged()", QMetaMethod::Signal, "void"},
    {13, "LeftGlowColorChanged()", QMetaMethod::Signal, "void"},
    {14, "LeftPlateColorChanged()", QMetaMethod::Signal, "void"},
    {15, "RightGlowColorChanged()", QMetaMethod::Signal, "void"},
    {16, "RightPlateColorChanged()", QMetaMethod::Signal, "void"},
    {17, "MiddleGlowColorChanged()", QMetaMethod::Signal, "void"},
    {18, "MiddlePlateColorChanged()", QMetaMethod::Signal, "void"},
    {19, "AudioEnabledChanged()", QMetaMethod::Signal, "void"},
    {20, "SearchingChanged()", QMetaMethod::Signal, "void"},
    {21, "ShowSplashChanged()", QMetaMethod::Signal, "void"},
    {22, "ConnectToNewBridgeChanged(bool)", QMetaMethod::Signal, "void"},
    {23, "BridgeButtonTimerChanged()", QMetaMethod::Signal, "void"},
    {24, "UsingOpenCLChanged()", QMetaMethod::Signal, "void"},
    {25, "OpenSettingsChanged(bool)", QMetaMethod::Signal, "void"},
    {26, "ShowHelpChanged()", QMetaMethod::Signal, "void"},
    {27, "SettingsScreenChanged()", QMetaMethod::Signal, "void"},
    {28, "NetworkNameChanged()", QMetaMethod::Signal, "void"},
    {29, "ColorPaletteChanged()", QMetaMethod::Signal, "void"},
    {30, "AppVersionChanged()", QMetaMethod::Signal, "void"},
    {31, "CaptureZoneResettedChanged()", QMetaMethod::Signal, "void"},
    {32, "FirstCropZoneChanged()", QMetaMethod::Signal, "void"},
    {33, "AppUpdateAvailableChanged()", QMetaMethod::Signal, "void"},
    {34, "CheckingForUpdateChanged()", QMetaMethod::Signal, "void"},
    {35, "AppUpdateVersionChanged()", QMetaMethod::Signal, "void"},
    {36, "InstallingUpdateChanged()", QMetaMethod::Signal, "void"},
    {37, "LastCheckForUpdateChanged()", QMetaMethod::Signal, "void"},
    {38, "MandatoryAppUpdateChanged()", QMetaMethod::Signal, "void"},
    {39, "DownloadProgressChanged()", QMetaMethod::Signal, "void"},
    {40, "DownloadUpdateErrorChanged()", QMetaMethod::Signal, "void"},
    {41, "ConnectingManuallyChanged()", QMetaMethod::Signal, "void"},
    {42, "ManualIPChanged()", QMetaMethod::Signal, "void"},
    {43, "VideoCaptureEnabledChanged()", QMetaMethod::Signal, "void"},
    {44, "OnBoardingConnectToNewBridgeChanged()", QMetaMethod::Signal, "void"},
    {45, "AudioCaptureDriverNotLoadedChanged()", QMetaMethod::Signal, "void"},
    {46, "LicensesChanged()", QMetaMethod::Signal, "void"},
    {47, "OnStreamFeedbackAllowedChanged()", QMetaMethod::Signal, "void"},
    {48, "ApplicationActiveChanged()", QMetaMethod::Signal, "void"},
    {49, "OnSupportCodeChanged()", QMetaMethod::Signal, "void"},
    {50, "ChooseEntertainmentAreaChanged()", QMetaMethod::Signal, "void"},
    {51, "DeveloperModeChanged()", QMetaMethod::Signal, "void"},
    {52, "LoggingEnabledChanged()", QMetaMethod::Signal, "void"},
    {53, "ScreenCaptureModeChanged()", QMetaMethod::Signal, "void"},
    {54, "ScreenCaptureIsAsyncChanged()", QMetaMethod::Signal, "void"},
    {55, "DownsizeCaptureChanged()", QMetaMethod::Signal, "void"},
    {56, "AppLangChanged()", QMetaMethod::Signal, "void"},
    {57, "beforeSceneEditing()", QMetaMethod::Signal, "void"},
    {58, "afterSceneEditing()", QMetaMethod::Signal, "void"},
    {59, "LinkToZoneSupportedChanged()", QMetaMethod::Signal, "void"},
    {60, "NetworkIsWirelessChanged()", QMetaMethod::Signal, "void"},
    {61, "ShowWhatsNewChanged()", QMetaMethod::Signal, "void"},
    {62, "OnWhatsNewTextChanged()", QMetaMethod::Signal, "void"},
    {63, "AppHasElevatedPrivilegesChanged()", QMetaMethod::Signal, "void"},
    {64, "AISupportedChanged()", QMetaMethod::Signal, "void"},
    {65, "TermsAcceptedChanged()", QMetaMethod::Signal, "void"},
    {66, "PushLinkTimedOutChanged()", QMetaMethod::Signal, "void"},
    {67, "UpdateCheckFailedChanged()", QMetaMethod::Signal, "void"},
    {68, "UpdatesFromPackageManagerChanged()", QMetaMethod::Signal, "void"},
    {69, "OnScreenCapture()", QMetaMethod::Slot, "void"},
    {70, "OnOverlayUpdate()", QMetaMethod::Slot, "void"},
    {71, "OnUpdate()", QMetaMethod::Slot, "void"},
    {72, "OnRefreshFormQirData()", QMetaMethod::Slot, "void"},
    {73, "OnConnectQir()", QMetaMethod::Slot, "void"},
    {74, "OnStats()", QMetaMethod::Slot, "void"},
    {75, "OnCaptureBlockEnded()", QMetaMethod::Slot, "void"},
    {76, "OnBrightnessUpdate()", QMetaMethod::Slot, "void"},
    {77, "OnSplashEnd()", QMetaMethod::Slot, "void"},
    {78, "OnReconnectEnded()", QMetaMethod::Slot, "void"},
    {79, "OnLastCheckForUpdateUpdate()", QMetaMethod::Slot, "void"},
    {80, "OnInit()", QMetaMethod::Slot, "void"},
    {81, "OnInitMainApp(qulonglong)", QMetaMethod::Slot, "void"},
    {82, "ShowMainWindow()", QMetaMethod::Slot, "void"},
    {83, "OnOpenSettings(Corvane::UIType::SettingsSection)", QMetaMethod::Slot, "void"},
    {84, "OnClose(QQuickCloseEvent*)", QMetaMethod::Slot, "void"},
    {85, "OnApplicationStateChange(Qt::ApplicationState)", QMetaMethod::Slot, "void"},
    {86, "OnQuit()", QMetaMethod::Slot, "void"},
    {87, "OnGroupBrightnessChanged()", QMetaMethod::Slot, "void"},
    {88, "OnGroupBrightnessChangedDoUpdate()", QMetaMethod::Slot, "void"},
    {89, "OnStreamingBrightnessChanged()", QMetaMethod::Slot, "void"},
    {90, "OnEnabledChanged()", QMetaMethod::Slot, "void"},
    {91, "OnEnabledChangedDoUpdate()", QMetaMethod::Slot, "void"},
    {92, "OnTrayIconClicked(QSystemTrayIcon::ActivationReason)", QMetaMethod::Slot, "void"},
    {93, "OnUpdateContextMenuItem()", QMetaMethod::Slot, "void"},
    {94, "OnUploadCrashDump()", QMetaMethod::Slot, "void"},
    {95, "OnMainWindowStartMoving()", QMetaMethod::Slot, "void"},
    {96, "OnMainWindowStopMoving()", QMetaMethod::Slot, "void"},
    {97, "OnSelectedAreaChanged()", QMetaMethod::Slot, "void"},
    {98, "OnBeforeSceneEditing()", QMetaMethod::Slot, "void"},
    {99, "OnAfterSceneEditing()", QMetaMethod::Slot, "void"},
    {100, "OnShowWarningMessage(int32_t)", QMetaMethod::Slot, "void"},
    {101, "OnCheckScreenSaver()", QMetaMethod::Slot, "void"},
    {102, "OnRazerEnabledChanged()", QMetaMethod::Slot, "void"},
    {103, "OnCorsairEnabledChanged()", QMetaMethod::Slot, "void"},
    {104, "OnSelectedTrimeanSamplesChanged()", QMetaMethod::Slot, "void"},
    {105, "OnAIDetectGameEventsEnabledChanged()", QMetaMethod::Slot, "void"},
    {106, "OnAIError()", QMetaMethod::Slot, "void"},
    {107, "onUIPresetChange()", QMetaMethod::Method, "void"},
    {108, "onUIWithAudioChange()", QMetaMethod::Method, "void"},
    {109, "onUILightsOnChange()", QMetaMethod::Method, "void"},
    {110, "onLinkActivated(QString)", QMetaMethod::Method, "void"},
    {111, "onResetAllSettings()", QMetaMethod::Method, "void"},
    {112, "onLaunchMainWindow()", QMetaMethod::Method, "void"},
    {113, "onSyncingOverride(bool)", QMetaMethod::Method, "void"},
    {114, "loadAudioCaptureDriver()", QMetaMethod::Method, "bool"},
    {115, "quit()", QMetaMethod::Method, "void"},
    {116, "onSubmitFeedback(int,QString,bool,bool)", QMetaMethod::Method, "void"},
    {117, "openLogFileExplorer()", QMetaMethod::Method, "void"},
    {118, "generateAppDiagnostic()", QMetaMethod::Method, "void"},
    {119, "onBrightnessSliderPressed(bool)", QMetaMethod::Method, "void"},
    {120, "linkEGToZone(int,QVariantList,std::string)", QMetaMethod::Method, "void"},
    {121, "linkEGToZone(int,QVariantList)", QMetaMethod::Method, "void"},
    {122, "unlinkEGFromZone(int)", QMetaMethod::Method, "void"},
    {123, "getBetaAccessStatus()", QMetaMethod::Method, "bool"},
    {124, "restart()", QMetaMethod::Method, "void"},
    {125, "deleteAllBridges(bool)", QMetaMethod::Method, "void"},
    {126, "setSelectedArea(int)", QMetaMethod::Method, "void"},
    {127, "showTestMessage()", QMetaMethod::Method, "void"},
};

class TarvoAppSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        folder = std::filesystem::temp_directory_path() /
                 ("corvane-surface-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        configuration = Config::CreateDefaultConfiguration(folder.string());
        app = std::make_shared<TarvoApp>(fakes.Make());
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
    }

    void TearDown() override {
        if (!app->IsQuitting()) {
            app->Shutdown();
        }
        app.reset();
        std::filesystem::remove_all(folder);
    }

    // Evaluates a QML expression with the application object as "tarvo".
    QVariant Evaluate(const QString& expression) {
        QQmlContext context(TestQt::SharedQmlEngine()->rootContext());
        context.setContextProperty("tarvo", app.get());
        QQmlComponent component(TestQt::SharedQmlEngine());
        component.setData(("import QtQml 2.15\nQtObject { property var value: " + expression + " }").toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> object(component.create(&context));
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        return object ? object->property("value") : QVariant();
    }

    std::filesystem::path folder;
    std::shared_ptr<Config::Configuration> configuration;
    test::FakeEnvironment fakes;
    std::shared_ptr<TarvoApp> app;
};

TEST(TarvoAppMetaObject, PropertiesKeepTheirIndexNameTypeAndNotifySignal) {
    const QMetaObject& meta = TarvoApp::staticMetaObject;
    const int offset = meta.propertyOffset();
    ASSERT_EQ(meta.propertyCount() - offset, static_cast<int>(std::size(kProperties)));
    for (const auto& row : kProperties) {
        const QMetaProperty property = meta.property(offset + row.index);
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(property.name(), row.name);
        EXPECT_STREQ(property.typeName(), row.type);
        EXPECT_EQ(property.isWritable(), row.writable);
        ASSERT_TRUE(property.hasNotifySignal());
        EXPECT_EQ(property.notifySignal().methodSignature().toStdString(), row.notify);
        EXPECT_TRUE(property.isDesignable());
        EXPECT_TRUE(property.isScriptable());
        EXPECT_TRUE(property.isStored());
        EXPECT_FALSE(property.isConstant());
    }
}

TEST(TarvoAppMetaObject, MethodsKeepTheirIndexSignatureKindAndAccess) {
    const QMetaObject& meta = TarvoApp::staticMetaObject;
    const int offset = meta.methodOffset();
    ASSERT_EQ(meta.methodCount() - offset, static_cast<int>(std::size(kMethods)));
    for (const auto& row : kMethods) {
        const QMetaMethod method = meta.method(offset + row.index);
        SCOPED_TRACE(row.signature);
        EXPECT_EQ(method.methodSignature().toStdString(), row.signature);
        EXPECT_EQ(method.methodType(), row.kind);
        EXPECT_STREQ(method.typeName(), row.returnType);
        const auto access = row.kind == QMetaMethod::Slot ? QMetaMethod::Private : QMetaMethod::Public;
        EXPECT_EQ(method.access(), access);
    }
}

TEST(TarvoAppMetaObject, TheEnumerationPropertiesAreRegisteredUnderTheirQualifiedNames) {
    UIType::Register();
    for (const char* name : {"Corvane::UIType::AppMode", "Corvane::UIType::SettingsSection"}) {
        const QMetaType type = QMetaType::fromName(name);
        ASSERT_TRUE(type.isValid()) << name;
        EXPECT_TRUE(type.flags().testFlag(QMetaType::IsEnumeration)) << name;
    }
}

// Writing one value twice: plain members notify on every write, compared members on a change only.
TEST_F(TarvoAppSurfaceTest, WritingTheSameValueTwiceNotifiesOnceOnlyForComparedMembers) {
    struct Case {
        const char* property;
        QVariant value;
        const char* notify;
        size_t notifications;
    };
    const Case cases[] = {
        {"manualIP", QString("192.168.1.20"), "ManualIPChanged", 2},
        {"firstCropZone", true, "FirstCropZoneChanged", 2},
        {"appUpdateAvailable", true, "AppUpdateAvailableChanged", 2},
        {"lastCheckForUpdate", 4, "LastCheckForUpdateChanged", 2},
        {"mandatoryAppUpdate", true, "MandatoryAppUpdateChanged", 2},
        {"downloadProgress", 40, "DownloadProgressChanged", 2},
        {"downloadUpdateError", true, "DownloadUpdateErrorChanged", 2},
        {"videoCaptureEnabled", false, "VideoCaptureEnabledChanged", 2},
        {"onBoardingConnectToNewBridge", true, "OnBoardingConnectToNewBridgeChanged", 2},
        {"chooseEntertainmentArea", true, "ChooseEntertainmentAreaChanged", 2},
        {"applicationActive", 1, "ApplicationActiveChanged", 2},
        {"loggingEnabled", true, "LoggingEnabledChanged", 2},
        {"screenCaptureMode", 1, "ScreenCaptureModeChanged", 2},
        {"screenCaptureIsAsync", true, "ScreenCaptureIsAsyncChanged", 2},
        {"downsizeCapture", false, "DownsizeCaptureChanged", 2},
        {"networkIsWireless", true, "NetworkIsWirelessChanged", 1},
        {"showWhatsNew", true, "ShowWhatsNewChanged", 1},
        {"showHelp", true, "ShowHelpChanged", 1},
        {"networkName", QString("Home"), "NetworkNameChanged", 1},
        {"appVersion", QString("9.8.7"), "AppVersionChanged", 1},
        {"appUpdateVersion", QString("9.9.9"), "AppUpdateVersionChanged", 1},
        {"leftGlowColor", QColor(10, 20, 30), "LeftGlowColorChanged", 1},
        {"leftPlateColor", QColor(10, 20, 30), "LeftPlateColorChanged", 1},
        {"rightGlowColor", QColor(10, 20, 30), "RightGlowColorChanged", 1},
        {"rightPlateColor", QColor(10, 20, 30), "RightPlateColorChanged", 1},
        {"middleGlowColor", QColor(10, 20, 30), "MiddleGlowColorChanged", 1},
        {"middlePlateColor", QColor(10, 20, 30), "MiddlePlateColorChanged", 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.property);
        TestQt::SignalRecorder recorder(app.get());
        ASSERT_TRUE(app->setProperty(testCase.property, testCase.value));
        ASSERT_TRUE(app->setProperty(testCase.property, testCase.value));
        EXPECT_EQ(app->property(testCase.property), testCase.value);
        EXPECT_EQ(recorder.Count(testCase.notify), testCase.notifications);
    }
}

TEST_F(TarvoAppSurfaceTest, CoreKeyPropertiesReadAndWriteTheCoreConfiguration) {
    auto& core = configuration->GetCoreConfig();
    core.SetScreenCaptureMode(0);
    EXPECT_EQ(app->property("screenCaptureMode").toInt(), 0);
    app->setProperty("screenCaptureMode", 1);
    EXPECT_EQ(core.GetScreenCaptureMode(), 1u);
    app->setProperty("loggingEnabled", !core.GetLoggingEnabled());
    EXPECT_EQ(app->property("loggingEnabled").toBool(), core.GetLoggingEnabled());
    app->setProperty("downsizeCapture", !core.GetDownsizeCapture());
    EXPECT_EQ(app->property("downsizeCapture").toBool(), core.GetDownsizeCapture());
    core.SetScreenCaptureIsAsync(true);
    EXPECT_TRUE(app->property("screenCaptureIsAsync").toBool());
}

// The developer options name the capture the factory takes in this session: on X11 both modes grab,
// on Wayland mode 0 takes the PipeWire stream and mode 1 the grab.
TEST_F(TarvoAppSurfaceTest, TheScreenCaptureMethodIsTheOneTheSessionTakes) {
    struct Case {
        const char* session;
        const char* waylandDisplay;
        unsigned mode;
        QStringList offered;
        QString inUse;
    };
    const Case cases[] = {{"x11", "", 0, {"X11"}, "X11"},
                          {"x11", "", 1, {"X11"}, "X11"},
                          {"wayland", "wayland-1", 0, {"PipeWire", "X11"}, "PipeWire"},
                          {"wayland", "wayland-1", 1, {"PipeWire", "X11"}, "X11"}};
    const corvane::test::ScopedEnv display("DISPLAY", ":99");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.session) + " mode " + std::to_string(c.mode));
        const corvane::test::ScopedEnv session("XDG_SESSION_TYPE", c.session);
        const corvane::test::ScopedEnv wayland("WAYLAND_DISPLAY", c.waylandDisplay);
        configuration->GetCoreConfig().SetScreenCaptureMode(c.mode);
        EXPECT_EQ(app->property("screenCaptureMethods").toStringList(), c.offered);
        EXPECT_EQ(app->property("screenCaptureMethod").toString(), c.inUse);
    }
}

TEST_F(TarvoAppSurfaceTest, WritingCaptureZoneResettedClearsTheManualZone) {
    EXPECT_TRUE(app->property("captureZoneResetted").toBool()) << "no manual zone at start";
    TestQt::SignalRecorder recorder(app.get());
    app->SetCaptureZone(Util::TRect<int>{10, 20, 300, 200});
    EXPECT_FALSE(app->property("captureZoneResetted").toBool());
    EXPECT_EQ(recorder.Count("CaptureZoneResettedChanged"), 1u);

    // Any written value, false included, asks for the whole screen again.
    app->setProperty("captureZoneResetted", false);
    EXPECT_TRUE(app->property("captureZoneResetted").toBool());
    EXPECT_EQ(app->GetCaptureZone(), (Util::TRect<int>{0, 0, 0, 0}));
    EXPECT_EQ(recorder.Count("CaptureZoneResettedChanged"), 2u);

    // Clearing an empty zone changes nothing and says nothing.
    app->setProperty("captureZoneResetted", true);
    EXPECT_EQ(recorder.Count("CaptureZoneResettedChanged"), 2u);
}

TEST_F(TarvoAppSurfaceTest, AZoneOfNoAreaCountsAsReset) {
    app->SetCaptureZone(Util::TRect<int>{10, 20, 10, 200});
    EXPECT_TRUE(app->property("captureZoneResetted").toBool());
}

TEST_F(TarvoAppSurfaceTest, ApplicationActiveReadsAsTheNumberZeroOrOneInQml) {
    EXPECT_EQ(Evaluate("typeof tarvo.applicationActive").toString(), "number");
    EXPECT_EQ(Evaluate("tarvo.applicationActive").toInt(), 0);
    app->setProperty("applicationActive", 7);
    const QVariant active = Evaluate("tarvo.applicationActive");
    EXPECT_EQ(active.toInt(), 1);
    EXPECT_EQ(Evaluate("tarvo.applicationActive === 1").toBool(), true);
}

TEST_F(TarvoAppSurfaceTest, SelectedAreaAndBridgeReadAsNullOnceTheShutDownHasBegun) {
    EXPECT_NE(app->property("selectedArea").value<QObject*>(), nullptr);
    EXPECT_NE(app->property("selectedBridge").value<QObject*>(), nullptr);
    EXPECT_TRUE(Evaluate("tarvo.selectedArea !== null").toBool());
    app->Shutdown();
    EXPECT_EQ(app->property("selectedArea").value<QObject*>(), nullptr);
    EXPECT_EQ(app->property("selectedBridge").value<QObject*>(), nullptr);
    EXPECT_TRUE(Evaluate("tarvo.selectedArea === null && tarvo.selectedBridge === null").toBool());
}

TEST_F(TarvoAppSurfaceTest, TheInitialValuesAreThoseTheScreensStartFrom) {
    EXPECT_EQ(app->property("capturing").toInt(), -1);
    EXPECT_EQ(app->property("bridgesFound").toInt(), -1);
    EXPECT_EQ(app->property("onboardingStep").toInt(), -1);
    EXPECT_EQ(app->property("preset").toInt(), -1);
    EXPECT_TRUE(app->property("searching").toBool());
    EXPECT_TRUE(app->property("videoCaptureEnabled").toBool());
    EXPECT_FLOAT_EQ(app->property("bridgeButtonTimer").toFloat(), 1.0f);
    EXPECT_EQ(app->property("leftGlowColor").value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(app->property("middlePlateColor").value<QColor>(), QColor(40, 40, 40));
    EXPECT_EQ(app->property("appUpdateVersion").toString(), app->property("appVersion").toString());
    EXPECT_FALSE(app->property("streaming").toBool());
}

}  // namespace
}  // namespace Corvane

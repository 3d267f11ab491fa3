#include "Source/UI/App/TarvoApp.h"

#include "Source/Config/Configuration.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/ServiceFactories.h"

#include <QQuickWindow>

// The accessors of the QML surface that no other concern owns: plain members (stored and notified
// on every write), compared members (notified on a change only) and Core configuration keys.

namespace Corvane {

QQuickWindow* TarvoApp::GetMainWindow() const {
    return qobject_cast<QQuickWindow*>(mMainWindow.data());
}

QObject* TarvoApp::GetSelectedBridge() {
    // The embedded objects die with the application; the screens must not reach them once it quits.
    return mQuitting ? nullptr : &mSelectedBridge;
}

QObject* TarvoApp::GetSelectedArea() {
    return mQuitting ? nullptr : &mSelectedArea;
}

void TarvoApp::SetStreamingFromUser(bool on) {
    SetStreaming(on, SyncReason::User, true, true);
}

void TarvoApp::SetLeftGlowColor(const QColor& value) {
    if (mLeftGlowColor == value) {
        return;
    }
    mLeftGlowColor = value;
    emit LeftGlowColorChanged();
}

void TarvoApp::SetLeftPlateColor(const QColor& value) {
    if (mLeftPlateColor == value) {
        return;
    }
    mLeftPlateColor = value;
    emit LeftPlateColorChanged();
}

void TarvoApp::SetRightGlowColor(const QColor& value) {
    if (mRightGlowColor == value) {
        return;
    }
    mRightGlowColor = value;
    emit RightGlowColorChanged();
}

void TarvoApp::SetRightPlateColor(const QColor& value) {
    if (mRightPlateColor == value) {
        return;
    }
    mRightPlateColor = value;
    emit RightPlateColorChanged();
}

void TarvoApp::SetMiddleGlowColor(const QColor& value) {
    if (mMiddleGlowColor == value) {
        return;
    }
    mMiddleGlowColor = value;
    emit MiddleGlowColorChanged();
}

void TarvoApp::SetMiddlePlateColor(const QColor& value) {
    if (mMiddlePlateColor == value) {
        return;
    }
    mMiddlePlateColor = value;
    emit MiddlePlateColorChanged();
}

void TarvoApp::SetShowHelp(bool value) {
    if (mShowHelp == value) {
        return;
    }
    mShowHelp = value;
    emit ShowHelpChanged();
}

void TarvoApp::SetNetworkName(const QString& value) {
    if (mNetworkName == value) {
        return;
    }
    mNetworkName = value;
    emit NetworkNameChanged();
}

void TarvoApp::SetAppVersion(const QString& value) {
    if (mAppVersion == value) {
        return;
    }
    mAppVersion = value;
    emit AppVersionChanged();
}

bool TarvoApp::GetCaptureZoneResetted() const {
    return mCaptureZone.Width() * mCaptureZone.Height() == 0;
}

void TarvoApp::SetCaptureZoneResetted(bool) {
    // Whatever the screen writes, it asks for the full screen again.
    SetCaptureZone(Util::TRect<int>{0, 0, 0, 0});
}

void TarvoApp::SetFirstCropZone(bool value) {
    mFirstCropZone = value;
    emit FirstCropZoneChanged();
}

void TarvoApp::SetAppUpdateAvailable(bool value) {
    mAppUpdateAvailable = value;
    emit AppUpdateAvailableChanged();
}

void TarvoApp::SetAppUpdateVersion(const QString& value) {
    if (mAppUpdateVersion == value) {
        return;
    }
    mAppUpdateVersion = value;
    emit AppUpdateVersionChanged();
}

void TarvoApp::SetLastCheckForUpdate(int value) {
    mLastCheckForUpdate = value;
    emit LastCheckForUpdateChanged();
}

void TarvoApp::SetMandatoryAppUpdate(bool value) {
    mMandatoryAppUpdate = value;
    emit MandatoryAppUpdateChanged();
}

void TarvoApp::SetDownloadProgress(int value) {
    mDownloadProgress = value;
    emit DownloadProgressChanged();
}

void TarvoApp::SetDownloadUpdateError(bool value) {
    mDownloadUpdateError = value;
    emit DownloadUpdateErrorChanged();
}

void TarvoApp::SetManualIP(const QString& value) {
    mManualIP = value;
    emit ManualIPChanged();
}

void TarvoApp::SetVideoCaptureEnabled(bool value) {
    mVideoCaptureEnabled = value;
    emit VideoCaptureEnabledChanged();
}

void TarvoApp::SetOnBoardingConnectToNewBridge(bool value) {
    mOnBoardingConnectToNewBridge = value;
    emit OnBoardingConnectToNewBridgeChanged();
}

void TarvoApp::SetApplicationActive(int active) {
    mApplicationActive = active != 0;
    emit ApplicationActiveChanged();
}

void TarvoApp::SetChooseEntertainmentArea(bool value) {
    mChooseEntertainmentArea = value;
    emit ChooseEntertainmentAreaChanged();
}

bool TarvoApp::GetLoggingEnabled() const {
    return mConfiguration->GetCoreConfig().GetLoggingEnabled();
}

void TarvoApp::SetLoggingEnabled(bool enabled) {
    // Only the stored value: the logger reads it at the next start.
    mConfiguration->GetCoreConfig().SetLoggingEnabled(enabled);
    emit LoggingEnabledChanged();
}

int TarvoApp::GetScreenCaptureMode() const {
    return static_cast<int>(mConfiguration->GetCoreConfig().GetScreenCaptureMode());
}

void TarvoApp::SetScreenCaptureMode(int mode) {
    mConfiguration->GetCoreConfig().SetScreenCaptureMode(static_cast<unsigned>(mode));
    emit ScreenCaptureModeChanged();
}

namespace {

QString ScreenCaptureMethodName(Util::ScreenCaptureMethodKind kind) {
    return kind == Util::ScreenCaptureMethodKind::PipeWireStream ? QStringLiteral("PipeWire") : QStringLiteral("X11");
}

}  // namespace

QStringList TarvoApp::GetScreenCaptureMethods() const {
    // Mode 0 lets the session choose and mode 1 takes the grab: outside Wayland both grab.
    QStringList methods{ScreenCaptureMethodName(Util::ChooseScreenCaptureMethod(0))};
    const QString grab = ScreenCaptureMethodName(Util::ChooseScreenCaptureMethod(1));
    if (!methods.contains(grab)) {
        methods.append(grab);
    }
    return methods;
}

QString TarvoApp::GetScreenCaptureMethod() const {
    return ScreenCaptureMethodName(Util::ChooseScreenCaptureMethod(static_cast<unsigned>(GetScreenCaptureMode())));
}

bool TarvoApp::GetScreenCaptureIsAsync() const {
    return mConfiguration->GetCoreConfig().GetScreenCaptureIsAsync();
}

void TarvoApp::SetScreenCaptureIsAsync(bool async) {
    mConfiguration->GetCoreConfig().SetScreenCaptureIsAsync(async);
    emit ScreenCaptureIsAsyncChanged();
}

bool TarvoApp::GetDownsizeCapture() const {
    return mConfiguration->GetCoreConfig().GetDownsizeCapture();
}

void TarvoApp::SetDownsizeCapture(bool downsize) {
    mConfiguration->GetCoreConfig().SetDownsizeCapture(downsize);
    emit DownsizeCaptureChanged();
}

QString TarvoApp::GetAppLang() const {
    return QString::fromStdString(GetLanguageCode(mConfiguration->GetAppConfig().GetLanguage()));
}

void TarvoApp::SetNetworkIsWireless(bool value) {
    if (mNetworkIsWireless == value) {
        return;
    }
    mNetworkIsWireless = value;
    emit NetworkIsWirelessChanged();
}

void TarvoApp::SetShowWhatsNew(bool value) {
    if (mShowWhatsNew == value) {
        return;
    }
    mShowWhatsNew = value;
    emit ShowWhatsNewChanged();
}

bool TarvoApp::GetAppHasElevatedPrivileges() const {
    return Util::AppHasElevatedPrivileges();
}

void TarvoApp::OnBeforeSceneEditing() {
    mSceneEditing = true;
}

void TarvoApp::OnAfterSceneEditing() {
    mSceneEditing = false;
    // The light updates of the preview were held back while the picker was open; the lamps now show
    // the scene as it was kept (or as they were again), so the area's colours are shown as after a recall.
    mRefreshFormPending = true;
}

}  // namespace Corvane

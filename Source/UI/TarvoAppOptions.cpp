#include "Source/UI/TarvoApp.h"

#include "Source/Light/IGraphicsLightSynchronizer.h"

#include <QWindow>

namespace Corvane {

// Settings change handlers.

void TarvoApp::OnSelectedTrimeanSamplesChanged() {
    // Not built yet.
}

void TarvoApp::OnAIDetectGameEventsEnabledChanged() {
    // Not built yet.
}

void TarvoApp::OnNetworkChange() {
    // Not built yet.
}

void TarvoApp::RefreshNetworkName() {
    // Not built yet.
}

void TarvoApp::SetUsingOpenCL(bool using_) {
    // Not built yet.
    if (mUsingOpenCL == using_) {
        return;
    }
    mUsingOpenCL = using_;
    emit UsingOpenCLChanged();
}

void TarvoApp::SetLicenses(const QString& licenses) {
    // Not built yet.
    if (mLicenses == licenses) {
        return;
    }
    mLicenses = licenses;
    emit LicensesChanged();
}

void TarvoApp::SetDeveloperMode(bool on) {
    // Not built yet.
    if (mDeveloperMode == on) {
        return;
    }
    mDeveloperMode = on;
    emit DeveloperModeChanged();
}

// Maintenance and support actions.

void TarvoApp::OnStats() {
    // Not built yet.
}

void TarvoApp::OnUploadCrashDump() {
    // Not built yet.
}

void TarvoApp::onLinkActivated(QString) {
    // Not built yet.
}

void TarvoApp::onResetAllSettings() {
    // Not built yet.
}

void TarvoApp::onLaunchMainWindow() {
    // Not built yet.
}

void TarvoApp::quit() {
    // Not built yet.
}

void TarvoApp::onSubmitFeedback(int, QString, bool, bool) {
    // Not built yet.
}

void TarvoApp::openLogFileExplorer() {
    // Not built yet.
}

void TarvoApp::generateAppDiagnostic() {
    // Not built yet.
}

void TarvoApp::restart() {
    // Not built yet.
}

void TarvoApp::showTestMessage() {
    // Not built yet.
}

bool TarvoApp::getBetaAccessStatus() {
    // Not built yet.
    return false;
}

bool TarvoApp::GetStreamFeedbackAllowed() const {
    // Not built yet.
    return false;
}

void TarvoApp::SetInstallingUpdate(bool installing) {
    // Not built yet.
    if (mInstallingUpdate == installing) {
        return;
    }
    mInstallingUpdate = installing;
    emit InstallingUpdateChanged();
}

// Interface state and options.

void TarvoApp::OnSplashEnd() {
    if (mShowSplash) {
        mShowSplash = false;
        emit ShowSplashChanged();
    }
    if (mSplashWindow) {
        mSplashWindow->hide();
    }
    ShowMainWindow();
}

void TarvoApp::OnLastCheckForUpdateUpdate() {
    // Not built yet.
}

void TarvoApp::OnOpenSettings(Corvane::UIType::SettingsSection) {
    // Not built yet.
}

void TarvoApp::OnUpdateContextMenuItem() {
    // Not built yet.
}

void TarvoApp::OnShowWarningMessage(int32_t) {
    // Not built yet.
}

void TarvoApp::OnRazerEnabledChanged() {
    // Not built yet.
}

void TarvoApp::OnCorsairEnabledChanged() {
    // Not built yet.
}

void TarvoApp::OnAIError() {
    // Not built yet.
}

void TarvoApp::onUIPresetChange() {
    // Not built yet.
}

void TarvoApp::onUIWithAudioChange() {
    // Not built yet.
}

void TarvoApp::onUILightsOnChange() {
    // Not built yet.
}

void TarvoApp::InitUiState() {
    // Not built yet.
}

void TarvoApp::FitMainWindowToScreen() {
    // Not built yet.
}

bool TarvoApp::GetWithAudio() const {
    // Not built yet.
    return false;
}

void TarvoApp::SetWithAudio(bool) {
    // Not built yet.
}

void TarvoApp::SetShowSplash(bool show) {
    // Not built yet.
    if (mShowSplash == show) {
        return;
    }
    mShowSplash = show;
    emit ShowSplashChanged();
}

void TarvoApp::SetOpenSettings(bool open) {
    // Not built yet.
    if (mOpenSettings == open) {
        return;
    }
    mOpenSettings = open;
    emit OpenSettingsChanged(open);
}

void TarvoApp::SetSettingsScreen(UIType::SettingsSection section) {
    // Not built yet.
    if (mSettingsScreen == section) {
        return;
    }
    mSettingsScreen = section;
    emit SettingsScreenChanged();
}

int TarvoApp::GetColorPaletteIndex() const {
    // Not built yet.
    return 0;
}

void TarvoApp::SetColorPaletteIndex(int) {
    // Not built yet.
}

}  // namespace Corvane

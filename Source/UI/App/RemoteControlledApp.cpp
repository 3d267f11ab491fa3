#include "Source/UI/App/RemoteControlledApp.h"

#include "Source/Config/Configuration.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/Settings.h"

namespace Corvane {

RemoteControlledApp::RemoteControlledApp(const std::shared_ptr<TarvoApp>& application) : mApplication(application) {
    if (!application)
        return;
    TarvoApp* app = application.get();
    connect(app, &TarvoApp::ConnectedChanged, this, &IRemoteControlledApp::ConnectedChanged);
    connect(app, &TarvoApp::StreamingChanged, this,
            [this](SyncReason reason) { emit StreamingChanged(static_cast<int>(reason)); });
    connect(app, &TarvoApp::AppModeChanged, this, &IRemoteControlledApp::AppModeChanged);
    connect(app, &TarvoApp::PresetChanged, this, &IRemoteControlledApp::PresetChanged);
    // The selected area is a member of the application object: it lives as long as the application.
    connect(&app->mSelectedArea, &AreaDataObject::StreamingBrightnessChanged, this,
            &IRemoteControlledApp::StreamingBrightnessChanged);
    connect(&app->mSelectedArea, &AreaDataObject::GroupBrightnessChanged, this,
            &IRemoteControlledApp::GroupBrightnessChanged);
    if (app->mSettings != nullptr && app->mSettings->GetGeneralPreferences() != nullptr) {
        connect(app->mSettings->GetGeneralPreferences(), &GeneralPreferences::PublicControlEnabledChanged, this,
                &IRemoteControlledApp::PublicControlEnabledChanged);
    }
}

bool RemoteControlledApp::IsConnected() const {
    const auto app = mApplication.lock();
    return app && app->GetConnected();
}

bool RemoteControlledApp::IsStreaming() const {
    const auto app = mApplication.lock();
    return app && app->GetStreaming();
}

int RemoteControlledApp::GetAppMode() const {
    const auto app = mApplication.lock();
    return app ? static_cast<int>(app->GetAppMode()) : static_cast<int>(UIType::Scenes);
}

int RemoteControlledApp::GetPreset() const {
    const auto app = mApplication.lock();
    return app ? app->GetPreset() : -1;
}

float RemoteControlledApp::GetGroupBrightness() const {
    const auto app = mApplication.lock();
    return app ? app->mSelectedArea.GetGroupBrightness() : 0.0f;
}

float RemoteControlledApp::GetStreamingBrightness() const {
    const auto app = mApplication.lock();
    return app ? app->mSelectedArea.GetStreamingBrightness() : 0.0f;
}

void RemoteControlledApp::SetStreaming(bool on, int reason, bool flag, bool notify) {
    if (const auto app = mApplication.lock())
        app->SetStreaming(on, static_cast<SyncReason>(reason), flag, notify);
}

void RemoteControlledApp::SetAppMode(int mode) {
    if (const auto app = mApplication.lock())
        app->SetAppMode(static_cast<UIType::AppMode>(mode));
}

void RemoteControlledApp::SetPreset(int preset) {
    if (const auto app = mApplication.lock())
        app->SetPreset(preset);
}

void RemoteControlledApp::SetStartupAppMode() {
    if (const auto app = mApplication.lock())
        app->ApplyLastSyncMode();
}

void RemoteControlledApp::ChangeBrightness(float delta) {
    if (const auto app = mApplication.lock())
        app->ChangeBrightness(delta);
}

void RemoteControlledApp::SetSelectedAreaEnabled(bool enabled, bool doUpdate) {
    if (const auto app = mApplication.lock())
        app->mSelectedArea.SetEnabled(enabled, doUpdate);
}

bool RemoteControlledApp::IsPublicControlEnabled() const {
    const auto app = mApplication.lock();
    return app && app->mConfiguration && app->mConfiguration->GetAppConfig().GetPublicControlEnabled();
}

unsigned int RemoteControlledApp::GetPublicControlPort() const {
    const auto app = mApplication.lock();
    return app && app->mConfiguration ? app->mConfiguration->GetAppConfig().GetPublicControlPort() : 0u;
}

}  // namespace Corvane

#include "Source/UI/GeneralPreferences.h"

#include <QQmlContext>

#include "Source/Config/Configuration.h"
#include "Source/Platform/Autostart.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"

namespace Corvane {

namespace {

const wchar_t* const kProgramName = L"Corvane";
const char* const kGamesMode = "Games";
const char* const kVideoMode = "Video";

enum AnalyticsEvent : unsigned int {
    kGeneralPerformance = 62,
    kGeneralSystemStartup = 63,
    kGeneralNotifications = 64,
    kGeneralAutoStartSync = 66,
    kGeneralBackgroundLightingGames = 67,
    kGeneralBackgroundLightingVideo = 68,
    kGeneralAutoStartSyncMode = 69,
    kGeneralLanguage = 70,
    kGeneralTurnOnLightsAtStartup = 71,
    kGeneralTurnOffLightsAtShutdown = 72,
    kGeneralStartupScene = 73,
    kGeneralCloseButtonBehavior = 75,
    kGeneralPublicControl = 76,
    kRazerEnabled = 79,
    kCorsairEnabled = 80,
};

}  // namespace

GeneralPreferences::GeneralPreferences(QObject* parent) : QObject(parent) {
    setObjectName("GeneralPreferences");
}

void GeneralPreferences::Init(const std::shared_ptr<IPreferencesHost>& host, QQmlContext* context) {
    mHost = host;
    mConfiguration = host->GetConfiguration();
    if (context != nullptr) {
        context->setContextProperty("generalPreferences", this);
    }
}

void GeneralPreferences::Track(bool userAction, unsigned int eventId) {
    if (userAction && mHost) {
        mHost->TrackEvent(eventId);
    }
}

// Configuration-backed values: nothing happens for an unchanged value.
#define CORVANE_STORED_SETTER(Name, Type, Section, Key, EventId)      \
    void GeneralPreferences::Set##Name(Type value, bool userAction) { \
        auto& section = Section;                                      \
        if (static_cast<Type>(section.Get##Key()) == value) {         \
            return;                                                   \
        }                                                             \
        section.Set##Key(value);                                      \
        Track(userAction, EventId);                                   \
        emit Name##Changed();                                         \
    }

CORVANE_STORED_SETTER(StartSyncAtStartup, bool, mConfiguration->GetAppConfig(), StartSyncAtStartup,
                      kGeneralAutoStartSync)
CORVANE_STORED_SETTER(TurnOnLightsAtStartup, bool, mConfiguration->GetAppConfig(), TurnOnLightsAtStartup,
                      kGeneralTurnOnLightsAtStartup)
CORVANE_STORED_SETTER(TurnOffLightsAtShutdown, bool, mConfiguration->GetAppConfig(), TurnOffLightsAtShutdown,
                      kGeneralTurnOffLightsAtShutdown)
CORVANE_STORED_SETTER(StartupScene, int, mConfiguration->GetAppConfig(), StartupScene, kGeneralStartupScene)
CORVANE_STORED_SETTER(CloseButtonTerminate, bool, mConfiguration->GetAppConfig(), CloseButtonTerminate,
                      kGeneralCloseButtonBehavior)
CORVANE_STORED_SETTER(NotificationsEnabled, bool, mConfiguration->GetAppConfig(), NotificationEnabled,
                      kGeneralNotifications)
CORVANE_STORED_SETTER(PublicControlEnabled, bool, mConfiguration->GetAppConfig(), PublicControlEnabled,
                      kGeneralPublicControl)

#undef CORVANE_STORED_SETTER

void GeneralPreferences::SetSyncStartupMode(int value, bool userAction) {
    auto& app = mConfiguration->GetAppConfig();
    if (static_cast<int>(app.GetSyncStartupMode()) == value) {
        return;
    }
    app.SetSyncStartupMode(static_cast<unsigned int>(value));
    Track(userAction, kGeneralAutoStartSyncMode);
    emit SyncStartupModeChanged();
}

bool GeneralPreferences::GetStartSyncAtStartup() const {
    return mConfiguration->GetAppConfig().GetStartSyncAtStartup();
}
int GeneralPreferences::GetSyncStartupMode() const {
    return static_cast<int>(mConfiguration->GetAppConfig().GetSyncStartupMode());
}
bool GeneralPreferences::GetTurnOnLightsAtStartup() const {
    return mConfiguration->GetAppConfig().GetTurnOnLightsAtStartup();
}
bool GeneralPreferences::GetTurnOffLightsAtShutdown() const {
    return mConfiguration->GetAppConfig().GetTurnOffLightsAtShutdown();
}
int GeneralPreferences::GetStartupScene() const {
    return mConfiguration->GetAppConfig().GetStartupScene();
}
bool GeneralPreferences::GetCloseButtonTerminate() const {
    return mConfiguration->GetAppConfig().GetCloseButtonTerminate();
}
bool GeneralPreferences::GetRazerEnabled() const {
    return mConfiguration->GetAppConfig().GetRazerIntegration();
}
bool GeneralPreferences::GetCorsairEnabled() const {
    return mConfiguration->GetAppConfig().GetCorsairIntegration();
}
int GeneralPreferences::GetSelectedTrimeanSamples() const {
    return static_cast<int>(mConfiguration->GetCoreConfig().GetTrimeanSamplesDefault());
}
int GeneralPreferences::GetLanguage() const {
    return mConfiguration->GetAppConfig().GetLanguage();
}
bool GeneralPreferences::GetRegisterForStartup() const {
    return Util::IsRegisteredForStartup(kProgramName);
}
bool GeneralPreferences::GetNotificationsEnabled() const {
    return mConfiguration->GetAppConfig().GetNotificationEnabled();
}
bool GeneralPreferences::GetPublicSettingsAreProtected() const {
    return mConfiguration->PublicSettingsAreProtected();
}
bool GeneralPreferences::GetPublicControlEnabled() const {
    return mConfiguration->GetAppConfig().GetPublicControlEnabled();
}

int GeneralPreferences::GetBackgroundLighting(const char* modeName) const {
    const auto lighting = mHost ? mHost->GetBackgroundLighting() : nullptr;
    return lighting && lighting->GetBackgroundLighting(modeName) ? 1 : 0;
}

int GeneralPreferences::GetGamesBackgroundLighting() const {
    return GetBackgroundLighting(kGamesMode);
}

int GeneralPreferences::GetVideoBackgroundLighting() const {
    return GetBackgroundLighting(kVideoMode);
}

void GeneralPreferences::SetBackgroundLighting(int value, bool userAction, const char* modeName, unsigned int eventId,
                                               void (GeneralPreferences::*notify)()) {
    const auto lighting = mHost ? mHost->GetBackgroundLighting() : nullptr;
    const bool enabled = value != 0;
    if (!lighting || lighting->GetBackgroundLighting(modeName) == enabled) {
        return;
    }
    lighting->SetBackgroundLighting(enabled, modeName);
    Track(userAction, eventId);
    emit(this->*notify)();
}

void GeneralPreferences::SetGamesBackgroundLighting(int value, bool userAction) {
    SetBackgroundLighting(value, userAction, kGamesMode, kGeneralBackgroundLightingGames,
                          &GeneralPreferences::GamesBackgroundLightingChanged);
}

void GeneralPreferences::SetVideoBackgroundLighting(int value, bool userAction) {
    SetBackgroundLighting(value, userAction, kVideoMode, kGeneralBackgroundLightingVideo,
                          &GeneralPreferences::VideoBackgroundLightingChanged);
}

void GeneralPreferences::SetRazerAvailable(bool value) {
    if (mRazerAvailable != value) {
        mRazerAvailable = value;
        emit RazerAvailableChanged();
    }
}

void GeneralPreferences::SetCorsairAvailable(bool value) {
    if (mCorsairAvailable != value) {
        mCorsairAvailable = value;
        emit CorsairAvailableChanged();
    }
}

void GeneralPreferences::SetRazerEnabled(bool value, bool userAction, bool force) {
    auto& app = mConfiguration->GetAppConfig();
    if (!force && app.GetRazerIntegration() == value) {
        return;
    }
    app.SetRazerIntegration(value);
    Track(userAction, kRazerEnabled);
    emit RazerEnabledChanged();
}

void GeneralPreferences::SetCorsairEnabled(bool value, bool userAction, bool force) {
    auto& app = mConfiguration->GetAppConfig();
    if (!force && app.GetCorsairIntegration() == value) {
        return;
    }
    app.SetCorsairIntegration(value);
    Track(userAction, kCorsairEnabled);
    emit CorsairEnabledChanged();
}

void GeneralPreferences::SetSelectedTrimeanSamples(int value) {
    auto& core = mConfiguration->GetCoreConfig();
    if (static_cast<int>(core.GetTrimeanSamplesDefault()) == value) {
        return;
    }
    core.SetTrimeanSamplesDefault(static_cast<unsigned int>(value));
    emit SelectedTrimeanSamplesChanged();
}

void GeneralPreferences::SetLanguage(int value) {
    auto& app = mConfiguration->GetAppConfig();
    if (app.GetLanguage() == value) {
        return;
    }
    app.SetLanguage(value);
    Track(true, kGeneralLanguage);
    emit LanguageChanged();
}

void GeneralPreferences::SetRegisterForStartup(bool value, bool userAction) {
    std::string error;
    if (!Util::RegisterForStartup(kProgramName, error, value)) {
        Util::Log("[GeneralPreferences::SetRegisterForStartup] Unable to register program for startup: %s\n",
                  error.c_str());
    }
    Track(userAction, kGeneralSystemStartup);
    emit RegisterForStartupChanged();
}

void GeneralPreferences::SetPublicSettingsAreProtected(bool value) {
    if (Util::IsRegisteredForStartup(kProgramName)) {
        std::string error;
        Util::RegisterForStartup(kProgramName, error, true);
    }
    if (value) {
        mConfiguration->ProtectPublicSettings();
    } else {
        mConfiguration->UnprotectPublicSettings();
    }
    emit PublicSettingsAreProtectedChanged();
}

void GeneralPreferences::ResetToDefaults() {
    SetGamesBackgroundLighting(1, false);
    SetVideoBackgroundLighting(1, false);
    SetRegisterForStartup(false, true);

    auto& app = mConfiguration->GetAppConfig();
    app.ResetStartSyncAtStartup();
    app.ResetTurnOnLightsAtStartup();
    app.ResetTurnOffLightsAtShutdown();
    app.ResetStartupScene();
    app.ResetCloseButtonTerminate();
    app.ResetRazerIntegration();
    app.ResetCorsairIntegration();
    mConfiguration->GetCoreConfig().ResetTrimeanSamplesDefault();
    app.ResetLanguage();
    app.ResetNotificationEnabled();
    if (Util::AppHasElevatedPrivileges()) {
        SetPublicSettingsAreProtected(false);
    }

    emit StartSyncAtStartupChanged();
    emit TurnOnLightsAtStartupChanged();
    emit TurnOffLightsAtShutdownChanged();
    emit StartupSceneChanged();
    emit CloseButtonTerminateChanged();
    emit RazerEnabledChanged();
    emit CorsairEnabledChanged();
    emit SelectedTrimeanSamplesChanged();
    emit LanguageChanged();
    emit NotificationsEnabledChanged();
}

void GeneralPreferences::Refresh() {
    emit GamesBackgroundLightingChanged();
    emit VideoBackgroundLightingChanged();
    emit SelectedTrimeanSamplesChanged();
}

void GeneralPreferences::onUIPerformanceChange() {
    Track(true, kGeneralPerformance);
}

}  // namespace Corvane

#pragma once

#include <QObject>

#include <memory>

#include "Source/UI/IPreferencesHost.h"

class QQmlContext;

namespace Corvane {

// The view model of the General Preferences screen ("generalPreferences"). Every property reads its
// source anew (the configuration, the synchroniser or the autostart entry); a write from QML is a
// user action and reports its usage event.
class GeneralPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool startSyncAtStartup READ GetStartSyncAtStartup WRITE WriteStartSyncAtStartup NOTIFY
                   StartSyncAtStartupChanged)
    Q_PROPERTY(int syncStartupMode READ GetSyncStartupMode WRITE WriteSyncStartupMode NOTIFY SyncStartupModeChanged)
    Q_PROPERTY(int gamesBackgroundLighting READ GetGamesBackgroundLighting WRITE WriteGamesBackgroundLighting NOTIFY
                   GamesBackgroundLightingChanged)
    Q_PROPERTY(int videoBackgroundLighting READ GetVideoBackgroundLighting WRITE WriteVideoBackgroundLighting NOTIFY
                   VideoBackgroundLightingChanged)
    Q_PROPERTY(bool turnOnLightsAtStartup READ GetTurnOnLightsAtStartup WRITE WriteTurnOnLightsAtStartup NOTIFY
                   TurnOnLightsAtStartupChanged)
    Q_PROPERTY(bool turnOffLightsAtShutdown READ GetTurnOffLightsAtShutdown WRITE WriteTurnOffLightsAtShutdown NOTIFY
                   TurnOffLightsAtShutdownChanged)
    Q_PROPERTY(int startupScene READ GetStartupScene WRITE WriteStartupScene NOTIFY StartupSceneChanged)
    Q_PROPERTY(bool closeButtonTerminate READ GetCloseButtonTerminate WRITE WriteCloseButtonTerminate NOTIFY
                   CloseButtonTerminateChanged)
    Q_PROPERTY(bool razerAvailable READ GetRazerAvailable WRITE SetRazerAvailable NOTIFY RazerAvailableChanged)
    Q_PROPERTY(bool razerEnabled READ GetRazerEnabled WRITE WriteRazerEnabled NOTIFY RazerEnabledChanged)
    Q_PROPERTY(bool corsairAvailable READ GetCorsairAvailable WRITE SetCorsairAvailable NOTIFY CorsairAvailableChanged)
    Q_PROPERTY(bool corsairEnabled READ GetCorsairEnabled WRITE WriteCorsairEnabled NOTIFY CorsairEnabledChanged)
    Q_PROPERTY(int selectedTrimeanSamples READ GetSelectedTrimeanSamples WRITE SetSelectedTrimeanSamples NOTIFY
                   SelectedTrimeanSamplesChanged)
    Q_PROPERTY(int language READ GetLanguage WRITE SetLanguage NOTIFY LanguageChanged)
    Q_PROPERTY(bool registerForStartup READ GetRegisterForStartup WRITE WriteRegisterForStartup NOTIFY
                   RegisterForStartupChanged)
    Q_PROPERTY(bool notificationsEnabled READ GetNotificationsEnabled WRITE WriteNotificationsEnabled NOTIFY
                   NotificationsEnabledChanged)
    Q_PROPERTY(bool publicSettingsAreProtected READ GetPublicSettingsAreProtected WRITE SetPublicSettingsAreProtected
                   NOTIFY PublicSettingsAreProtectedChanged)
    Q_PROPERTY(bool publicControlEnabled READ GetPublicControlEnabled WRITE WritePublicControlEnabled NOTIFY
                   PublicControlEnabledChanged)

public:
    explicit GeneralPreferences(QObject* parent = nullptr);

    void Init(const std::shared_ptr<IPreferencesHost>& host, QQmlContext* context);

    bool GetStartSyncAtStartup() const;
    int GetSyncStartupMode() const;
    int GetGamesBackgroundLighting() const;
    int GetVideoBackgroundLighting() const;
    bool GetTurnOnLightsAtStartup() const;
    bool GetTurnOffLightsAtShutdown() const;
    int GetStartupScene() const;
    bool GetCloseButtonTerminate() const;
    bool GetRazerAvailable() const { return mRazerAvailable; }
    bool GetRazerEnabled() const;
    bool GetCorsairAvailable() const { return mCorsairAvailable; }
    bool GetCorsairEnabled() const;
    int GetSelectedTrimeanSamples() const;
    int GetLanguage() const;
    bool GetRegisterForStartup() const;
    bool GetNotificationsEnabled() const;
    bool GetPublicSettingsAreProtected() const;
    bool GetPublicControlEnabled() const;

    void SetStartSyncAtStartup(bool value, bool userAction);
    void SetSyncStartupMode(int value, bool userAction);
    void SetGamesBackgroundLighting(int value, bool userAction);
    void SetVideoBackgroundLighting(int value, bool userAction);
    void SetTurnOnLightsAtStartup(bool value, bool userAction);
    void SetTurnOffLightsAtShutdown(bool value, bool userAction);
    void SetStartupScene(int value, bool userAction);
    void SetCloseButtonTerminate(bool value, bool userAction);
    void SetRazerEnabled(bool value, bool userAction, bool force);
    void SetCorsairEnabled(bool value, bool userAction, bool force);
    void SetRegisterForStartup(bool value, bool userAction);
    void SetNotificationsEnabled(bool value, bool userAction);
    void SetPublicControlEnabled(bool value, bool userAction);
    void SetRazerAvailable(bool value);
    void SetCorsairAvailable(bool value);
    void SetSelectedTrimeanSamples(int value);
    void SetLanguage(int value);
    void SetPublicSettingsAreProtected(bool value);

    void ResetToDefaults();
    void Refresh();

    Q_INVOKABLE void onUIPerformanceChange();

signals:
    void StartSyncAtStartupChanged();
    void SyncStartupModeChanged();
    void GamesBackgroundLightingChanged();
    void VideoBackgroundLightingChanged();
    void TurnOnLightsAtStartupChanged();
    void TurnOffLightsAtShutdownChanged();
    void StartupSceneChanged();
    void CloseButtonTerminateChanged();
    void RazerAvailableChanged();
    void RazerEnabledChanged();
    void CorsairAvailableChanged();
    void CorsairEnabledChanged();
    void SelectedTrimeanSamplesChanged();
    void LanguageChanged();
    void RegisterForStartupChanged();
    void NotificationsEnabledChanged();
    void PublicSettingsAreProtectedChanged();
    void PublicControlEnabledChanged();

private:
    void WriteStartSyncAtStartup(bool value) { SetStartSyncAtStartup(value, true); }
    void WriteSyncStartupMode(int value) { SetSyncStartupMode(value, true); }
    void WriteGamesBackgroundLighting(int value) { SetGamesBackgroundLighting(value, true); }
    void WriteVideoBackgroundLighting(int value) { SetVideoBackgroundLighting(value, true); }
    void WriteTurnOnLightsAtStartup(bool value) { SetTurnOnLightsAtStartup(value, true); }
    void WriteTurnOffLightsAtShutdown(bool value) { SetTurnOffLightsAtShutdown(value, true); }
    void WriteStartupScene(int value) { SetStartupScene(value, true); }
    void WriteCloseButtonTerminate(bool value) { SetCloseButtonTerminate(value, true); }
    void WriteRazerEnabled(bool value) { SetRazerEnabled(value, true, false); }
    void WriteCorsairEnabled(bool value) { SetCorsairEnabled(value, true, false); }
    void WriteRegisterForStartup(bool value) { SetRegisterForStartup(value, true); }
    void WriteNotificationsEnabled(bool value) { SetNotificationsEnabled(value, true); }
    void WritePublicControlEnabled(bool value) { SetPublicControlEnabled(value, true); }

    int GetBackgroundLighting(const char* modeName) const;
    void SetBackgroundLighting(int value, bool userAction, const char* modeName, unsigned int eventId,
                               void (GeneralPreferences::*notify)());
    void Track(bool userAction, unsigned int eventId);

    std::shared_ptr<IPreferencesHost> mHost;
    std::shared_ptr<Config::Configuration> mConfiguration;
    bool mRazerAvailable = false;
    bool mCorsairAvailable = false;
};

}  // namespace Corvane

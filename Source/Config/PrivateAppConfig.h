#pragma once

#include "Source/Config/AI.h"
#include "Source/Config/Coord2DI.h"
#include "Source/Config/Feedback.h"
#include "Source/Config/List.h"
#include "Source/Config/Message.h"
#include "Source/Config/SceneSequence.h"
#include "Source/Config/Shortcut.h"
#include "Source/Config/TrackingGame.h"
#include "Source/Config/TrackingProcess.h"

namespace Corvane::Config {

// The application's own settings, stored under "App": preferences, onboarding and window state,
// and the records of shortcuts, tracked games, messages, feedback, scene order and game events.
class PrivateAppConfig : public Core::Config::Section {
public:
    using Strings = Core::Config::List<Core::Config::Scalar<std::string>>;
    using Unsigneds = Core::Config::List<Core::Config::Scalar<unsigned int>>;
    using Shortcuts = Core::Config::List<Shortcut>;
    using Messages = Core::Config::List<Message>;
    using TrackingGames = Core::Config::List<TrackingGame>;
    using SceneSequences = Core::Config::List<SceneSequence>;

    PrivateAppConfig(bool agreement, unsigned int showSplash, unsigned int reconnect, int language,
                     bool razerIntegration, bool showFirstTimeNotifTray, bool notificationEnabled,
                     bool startSyncAtStartup, unsigned int syncStartupMode, bool productsAndServicesEnabled,
                     bool tipsAndRecommendationsEnabled, bool autoAddGamesToSync, float appScale,
                     const Strings& preferredMonitor, bool autoStartSuggestion, bool autoStartCorvaneSuggestion,
                     unsigned int lastSyncMode, bool developerMode, bool turnOnLightsAtStartup,
                     bool turnOffLightsAtShutdown, int startupScene, const Unsigneds& pollingInterval,
                     const Shortcuts& shortcuts, const Messages& notificationHistory, const Feedback& feedback,
                     const TrackingGames& trackingGames, const TrackingProcess& lastSyncGame,
                     const Core::Config::Coord2DI& appPos, bool betaUser, const SceneSequences& sceneSequences,
                     bool closeButtonTerminate, bool corsairIntegration, bool publicControlEnabled,
                     unsigned int publicControlPort, const AI& ai);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<PrivateAppConfig>(*this); }
    // Start-up sync wins over switching the lights on; a monitor list of one empty name is emptied.
    void FromJson(const Core::Config::JsonDocument& document, const Core::Config::JsonValue& value,
                  const std::string& fileVersion, const std::string& programVersion) override;

    CORVANE_CONFIG_ACCESSORS(bool, Agreement)
    CORVANE_CONFIG_ACCESSORS(unsigned int, ShowSplash)
    CORVANE_CONFIG_ACCESSORS(unsigned int, Reconnect)
    CORVANE_CONFIG_ACCESSORS(int, Language)
    CORVANE_CONFIG_ACCESSORS(bool, RazerIntegration)
    CORVANE_CONFIG_ACCESSORS(bool, ShowFirstTimeNotifTray)
    CORVANE_CONFIG_ACCESSORS(bool, NotificationEnabled)
    // The two start-up settings answer from the public copy while one is linked (AppConfig).
    virtual const bool& GetStartSyncAtStartup() const { return GetValue<bool>("StartSyncAtStartup"); }
    virtual void SetStartSyncAtStartup(const bool& proposed) { SetValue<bool>("StartSyncAtStartup", proposed); }
    virtual void ResetStartSyncAtStartup() { ResetValue("StartSyncAtStartup"); }
    virtual const unsigned int& GetSyncStartupMode() const { return GetValue<unsigned int>("SyncStartupMode"); }
    virtual void SetSyncStartupMode(const unsigned int& proposed) {
        SetValue<unsigned int>("SyncStartupMode", proposed);
    }
    virtual void ResetSyncStartupMode() { ResetValue("SyncStartupMode"); }
    CORVANE_CONFIG_ACCESSORS(bool, ProductsAndServicesEnabled)
    CORVANE_CONFIG_ACCESSORS(bool, TipsAndRecommendationsEnabled)
    CORVANE_CONFIG_ACCESSORS(bool, AutoAddGamesToSync)
    CORVANE_CONFIG_ACCESSORS(float, AppScale)
    CORVANE_CONFIG_ACCESSORS(bool, AutoStartSuggestion)
    CORVANE_CONFIG_ACCESSORS(bool, AutoStartCorvaneSuggestion)
    CORVANE_CONFIG_ACCESSORS(unsigned int, LastSyncMode)
    CORVANE_CONFIG_ACCESSORS(bool, DeveloperMode)
    CORVANE_CONFIG_ACCESSORS(bool, TurnOnLightsAtStartup)
    CORVANE_CONFIG_ACCESSORS(bool, TurnOffLightsAtShutdown)
    CORVANE_CONFIG_ACCESSORS(int, StartupScene)
    CORVANE_CONFIG_ACCESSORS(bool, BetaUser)
    CORVANE_CONFIG_ACCESSORS(bool, CloseButtonTerminate)
    CORVANE_CONFIG_ACCESSORS(bool, CorsairIntegration)
    CORVANE_CONFIG_ACCESSORS(bool, PublicControlEnabled)
    CORVANE_CONFIG_ACCESSORS(unsigned int, PublicControlPort)

    Strings& GetPreferredMonitor() { return GetChildAs<Strings>("PreferredMonitor"); }
    const Unsigneds& GetPollingInterval() const { return GetChildAs<Unsigneds>("PollingInterval"); }
    Shortcuts& GetShortcuts() { return GetChildAs<Shortcuts>("Shortcuts"); }
    const Shortcuts& GetShortcuts() const { return GetChildAs<Shortcuts>("Shortcuts"); }
    Messages& GetNotificationHistory() { return GetChildAs<Messages>("NotificationHistory"); }
    Feedback& GetFeedback() { return GetChildAs<Feedback>("Feedback"); }
    TrackingGames& GetTrackingGames() { return GetChildAs<TrackingGames>("TrackingGames"); }
    TrackingProcess& GetLastSyncGame() { return GetChildAs<TrackingProcess>("LastSyncGame"); }
    Core::Config::Coord2DI& GetAppPos() { return GetChildAs<Core::Config::Coord2DI>("AppPos"); }
    SceneSequences& GetSceneSequences() { return GetChildAs<SceneSequences>("SceneSequences"); }
    AI& GetAI() { return GetChildAs<AI>("AI"); }
    const AI& GetAI() const { return GetChildAs<AI>("AI"); }
};

}  // namespace Corvane::Config

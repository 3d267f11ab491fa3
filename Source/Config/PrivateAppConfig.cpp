#include "Source/Config/PrivateAppConfig.h"

#include "Source/Config/LoadReport.h"

namespace Corvane::Config {

using namespace Core::Config;

PrivateAppConfig::PrivateAppConfig(
    bool agreement, unsigned int showSplash, unsigned int reconnect, int language, bool razerIntegration,
    bool showFirstTimeNotifTray, bool notificationEnabled, bool startSyncAtStartup, unsigned int syncStartupMode,
    bool productsAndServicesEnabled, bool tipsAndRecommendationsEnabled, bool autoAddGamesToSync, float appScale,
    const Strings& preferredMonitor, bool autoStartSuggestion, bool autoStartCorvaneSuggestion,
    unsigned int lastSyncMode, bool developerMode, bool turnOnLightsAtStartup, bool turnOffLightsAtShutdown,
    int startupScene, const Unsigneds& pollingInterval, const Shortcuts& shortcuts, const Messages& notificationHistory,
    const Feedback& feedback, const TrackingGames& trackingGames, const TrackingProcess& lastSyncGame,
    const Coord2DI& appPos, bool betaUser, const SceneSequences& sceneSequences, bool closeButtonTerminate,
    bool corsairIntegration, bool publicControlEnabled, unsigned int publicControlPort, const AI& ai) {
    AddScalar<bool>("Agreement", agreement);
    AddScalar<unsigned int>("ShowSplash", showSplash, NoModification<unsigned int>());
    AddScalar<unsigned int>("Reconnect", reconnect, NoModification<unsigned int>());
    AddScalar<int>("Language", language, Between<int>(-1, 18));
    AddScalar<bool>("RazerIntegration", razerIntegration);
    AddScalar<bool>("ShowFirstTimeNotifTray", showFirstTimeNotifTray);
    AddScalar<bool>("NotificationEnabled", notificationEnabled);
    AddScalar<bool>("StartSyncAtStartup", startSyncAtStartup);
    AddScalar<unsigned int>("SyncStartupMode", syncStartupMode, BetweenSigned(0, 3));
    AddScalar<bool>("ProductsAndServicesEnabled", productsAndServicesEnabled);
    AddScalar<bool>("TipsAndRecommendationsEnabled", tipsAndRecommendationsEnabled);
    AddScalar<bool>("AutoAddGamesToSync", autoAddGamesToSync);
    AddScalar<float>("AppScale", appScale, Between<float>(0.67f, 2.0f));
    AddClone("PreferredMonitor", preferredMonitor);
    AddScalar<bool>("AutoStartSuggestion", autoStartSuggestion);
    AddScalar<bool>("AutoStartCorvaneSuggestion", autoStartCorvaneSuggestion);
    AddScalar<unsigned int>("LastSyncMode", lastSyncMode, BetweenSigned(0, 2));
    AddScalar<bool>("DeveloperMode", developerMode);
    AddScalar<bool>("TurnOnLightsAtStartup", turnOnLightsAtStartup);
    AddScalar<bool>("TurnOffLightsAtShutdown", turnOffLightsAtShutdown);
    AddScalar<int>("StartupScene", startupScene, Between<int>(-1, 9));
    AddScalar<bool>("BetaUser", betaUser);
    AddClone("PollingInterval", pollingInterval);
    AddClone("Shortcuts", shortcuts);
    AddClone("NotificationHistory", notificationHistory);
    AddClone("Feedback", feedback);
    AddClone("TrackingGames", trackingGames);
    AddClone("LastSyncGame", lastSyncGame);
    AddClone("AppPos", appPos);
    AddClone("SceneSequences", sceneSequences);
    AddScalar<bool>("CloseButtonTerminate", closeButtonTerminate);
    AddScalar<bool>("CorsairIntegration", corsairIntegration);
    AddScalar<bool>("PublicControlEnabled", publicControlEnabled);
    AddScalar<unsigned int>("PublicControlPort", publicControlPort);
    AddClone("AI", ai);
}

void PrivateAppConfig::FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                                const std::string& programVersion) {
    Section::FromJson(document, value, fileVersion, programVersion);

    if (GetStartSyncAtStartup() && GetTurnOnLightsAtStartup()) {
        LoadReport::PathSegment segment("TurnOnLightsAtStartup");
        LoadReport::Note("start-up sync is on, switched off");
        SetTurnOnLightsAtStartup(false);
    }

    Strings& monitors = GetPreferredMonitor();
    if (monitors.Size() == 1 && monitors[0].Get().empty()) {
        monitors.Assign({});
    }
}

}  // namespace Corvane::Config

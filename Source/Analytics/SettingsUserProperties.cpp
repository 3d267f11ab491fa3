#include "Source/Analytics/SettingsUserProperties.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Config/Configuration.h"

#include <map>

namespace Analytics {

namespace {

using Corvane::Config::Configuration;

void SetFlag(AnalyticsClient& client, const char* name, bool value) {
    AnalyticsEvent::Value flag(value);
    client.SetUserProperty(name, flag);
}

// Four settings go out as the texts "true" and "false".
void SetFlagText(AnalyticsClient& client, const char* name, bool value) {
    client.SetUserPropertyText(name, value ? "true" : "false");
}

const char* PerformanceMode(unsigned int samples) {
    switch (samples) {
    case 0:
        return "cpu_low";
    case 1:
        return "cpu_mid";
    default:
        return "cpu_high";
    }
}

const char* AutoStartSyncMode(unsigned int mode) {
    switch (mode) {
    case 0:
        return "Games";
    case 1:
        return "Music";
    case 2:
        return "Video";
    default:
        return "Last Used";
    }
}

using Refresher = void (*)(Configuration&, AnalyticsClient&);

const std::map<std::string, Refresher>& Refreshers() {
    static const std::map<std::string, Refresher> refreshers = {
        {"screen_detect_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlagText(a, "screen_detect_enabled", c.GetCoreConfig().GetAutomaticDisplay());
         }},
        {"performance_mode",
         [](Configuration& c, AnalyticsClient& a) {
             a.SetUserPropertyText("performance_mode", PerformanceMode(c.GetCoreConfig().GetTrimeanSamplesDefault()));
         }},
        {"notifications_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "notifications_enabled", c.GetAppConfig().GetNotificationEnabled());
         }},
        {"razer_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "razer_enabled", c.GetAppConfig().GetRazerIntegration());
         }},
        {"corsair_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "corsair_enabled", c.GetAppConfig().GetCorsairIntegration());
         }},
        {"auto_start_sync",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "system_auto_start_sync_enabled", c.GetAppConfig().GetStartSyncAtStartup());
             a.SetUserPropertyText("system_auto_start_sync_mode",
                                   AutoStartSyncMode(c.GetAppConfig().GetSyncStartupMode()));
         }},
        {"sync_delay",
         [](Configuration& c, AnalyticsClient& a) {
             a.SetUserPropertyInteger("sync_delay", c.GetCoreConfig().GetSyncDelay());
         }},
        {"messages_products_and_services_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "messages_products_and_services_enabled", c.GetAppConfig().GetProductsAndServicesEnabled());
         }},
        {"messages_tips_and_recommendations_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "messages_tips_and_recommendations_enabled",
                     c.GetAppConfig().GetTipsAndRecommendationsEnabled());
         }},
        {"gameprefs_auto_add_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "gameprefs_auto_add_enabled", c.GetAppConfig().GetAutoAddGamesToSync());
         }},
        {"audio_device_detect_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlagText(a, "audio_device_detect_enabled", c.GetCoreConfig().GetAutomaticAudioDevice());
         }},
        {"system_turn_off_light_at_shutdown",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "system_turn_off_light_at_shutdown", c.GetAppConfig().GetTurnOffLightsAtShutdown());
         }},
        {"beta_user",
         [](Configuration& c, AnalyticsClient& a) { SetFlag(a, "beta_user", c.GetAppConfig().GetBetaUser()); }},
        {"close_button_terminate",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "close_button_terminate", c.GetAppConfig().GetCloseButtonTerminate());
         }},
        {"public_control_enabled",
         [](Configuration& c, AnalyticsClient& a) {
             SetFlag(a, "public_control_enabled", c.GetAppConfig().GetPublicControlEnabled());
         }},
    };
    return refreshers;
}

// The settings table's order for a full refresh.
constexpr const char* kTableOrder[] = {
    "screen_detect_enabled",
    "performance_mode",
    "notifications_enabled",
    "razer_enabled",
    "corsair_enabled",
    "auto_start_sync",
    "sync_delay",
    "messages_products_and_services_enabled",
    "messages_tips_and_recommendations_enabled",
    "gameprefs_auto_add_enabled",
    "audio_device_detect_enabled",
    "system_turn_off_light_at_shutdown",
    "beta_user",
    "close_button_terminate",
    "public_control_enabled",
};

}  // namespace

SettingsUserProperties::SettingsUserProperties(std::shared_ptr<Configuration> configuration)
    : mConfiguration(std::move(configuration)) {}

bool SettingsUserProperties::Refresh(const std::string& what, AnalyticsClient& client) const {
    if (!mConfiguration)
        return false;
    if (what == "application_started" || what == "general_reset_defaults") {
        RefreshAll(client);
        return true;
    }
    const auto found = Refreshers().find(what);
    if (found == Refreshers().end())
        return false;
    found->second(*mConfiguration, client);
    return true;
}

void SettingsUserProperties::RefreshAll(AnalyticsClient& client) const {
    if (!mConfiguration)
        return;
    for (const char* name : kTableOrder)
        Refreshers().at(name)(*mConfiguration, client);
}

}  // namespace Analytics

#pragma once

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Analytics/SettingsUserProperties.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Core {
class ICoreAccess;
}
namespace Corvane::Config {
class Configuration;
class SecureConfiguration;
}  // namespace Corvane::Config

namespace Corvane {

// The application's side of the analytics client: the device, display, audio-capture, bridge and
// group user properties and the settings properties that need the application's own names, read
// from the core services and the configuration at the moment of each refresh; the stored device
// id; the previous run's version and crash report. GUI thread only, like the client's calls.
class AppAnalyticsProperties : public std::enable_shared_from_this<AppAnalyticsProperties> {
public:
    AppAnalyticsProperties(std::weak_ptr<Core::ICoreAccess> coreAccess,
                           std::shared_ptr<Corvane::Config::Configuration> configuration,
                           std::shared_ptr<Corvane::Config::SecureConfiguration> secureConfiguration);

    // The callbacks the client is made with; they hold this object weakly.
    Analytics::AnalyticsHost MakeHost();

    // A refresh by the name the event table gives (one property, a pair, a group, or the full
    // sets of "application_started" and "general_reset_defaults").
    void Refresh(const std::string& what, Analytics::AnalyticsClient& client) const;
    // The group properties of the active bridge's group at `index`, -1 for its selected group.
    void UpdateGroupProperties(int32_t index, Analytics::AnalyticsClient& client) const;

private:
    using Refresher = std::function<void(const AppAnalyticsProperties&, Analytics::AnalyticsClient&)>;
    static const std::map<std::string, Refresher>& Refreshers();

    void RefreshSequence(std::initializer_list<const char*> names, Analytics::AnalyticsClient& client) const;
    void UpdateDeviceProperties(Analytics::AnalyticsClient& client) const;
    void UpdateScreenProperties(Analytics::AnalyticsClient& client) const;
    void UpdateSelectedScreenProperties(Analytics::AnalyticsClient& client) const;
    void UpdateAudioCaptureProperties(Analytics::AnalyticsClient& client) const;
    void UpdateBridgeProperties(Analytics::AnalyticsClient& client) const;
    void UpdateBridgeUserProperty(Analytics::AnalyticsClient& client) const;
    void UpdateSyncBrightness(Analytics::AnalyticsClient& client) const;
    void UpdateSystemStartup(Analytics::AnalyticsClient& client) const;
    void UpdateAIProperties(Analytics::AnalyticsClient& client) const;
    std::string ActiveBridgeId() const;
    std::string LoadDeviceId() const;
    void StoreDeviceId(const std::string& id) const;

    std::weak_ptr<Core::ICoreAccess> mCoreAccess;
    std::shared_ptr<Corvane::Config::Configuration> mConfiguration;
    std::shared_ptr<Corvane::Config::SecureConfiguration> mSecureConfiguration;
    Analytics::SettingsUserProperties mSettings;
};

}  // namespace Corvane

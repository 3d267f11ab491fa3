#pragma once

#include <memory>
#include <string>

namespace Corvane::Config {
class Configuration;
}

namespace Analytics {

class AnalyticsClient;

// The user properties that come from the configuration alone (App and Core settings), refreshed
// by name as the event table asks. Names it does not serve are left to other sources.
class SettingsUserProperties {
public:
    explicit SettingsUserProperties(std::shared_ptr<Corvane::Config::Configuration> configuration);

    // True when it served the name.
    bool Refresh(const std::string& what, AnalyticsClient& client) const;
    // Every property it serves, in the order of the settings table.
    void RefreshAll(AnalyticsClient& client) const;

private:
    std::shared_ptr<Corvane::Config::Configuration> mConfiguration;
};

}  // namespace Analytics

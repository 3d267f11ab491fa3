#pragma once

#include <memory>
#include <string>

namespace Corvane::Config {
class Configuration;
}

namespace Corvane {

// The graphics light synchroniser's background lighting per mode ("Games", "Video").
class IBackgroundLighting {
public:
    virtual ~IBackgroundLighting() = default;
    virtual void SetBackgroundLighting(bool enabled, const std::string& modeName) = 0;
    virtual bool GetBackgroundLighting(const std::string& modeName) = 0;
};

// What the preference view models need of the application object: the configuration, the usage
// statistics and the graphics light synchroniser.
class IPreferencesHost {
public:
    virtual ~IPreferencesHost() = default;
    virtual std::shared_ptr<Config::Configuration> GetConfiguration() = 0;
    virtual void TrackEvent(unsigned int eventId) = 0;
    // Empty while there is no synchroniser.
    virtual std::shared_ptr<IBackgroundLighting> GetBackgroundLighting() = 0;
};

}  // namespace Corvane

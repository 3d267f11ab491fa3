#pragma once

#include <QString>

#include <memory>

namespace Corvane::Config {
class Configuration;
}

namespace Corvane {

// What the scene card controller needs of the application object: the configuration, the warning
// registry and its display, and the usage statistics' scene count.
class ISceneCardHost {
public:
    virtual ~ISceneCardHost() = default;

    virtual std::shared_ptr<Config::Configuration> GetConfiguration() = 0;
    // Registers a warning text; returns its index (-1 when warnings cannot be shown).
    virtual int AddWarningMessage(const QString& text) = 0;
    virtual void ShowWarningMessage(int index) = 0;
    virtual void UpdateScenesCount() = 0;
};

}  // namespace Corvane

#pragma once

namespace Core::Config {

class CoreConfig;

// Hands out the engine's settings, the "Core" section of the configuration.
class ICoreConfigProvider {
public:
    virtual ~ICoreConfigProvider() = default;
    virtual CoreConfig& GetCoreConfig() = 0;
};

}  // namespace Core::Config

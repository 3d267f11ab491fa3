#pragma once

#include <memory>

#include "Source/Config/Section.h"

namespace Corvane::Config {

class PrivateAppConfig;

// The protected copy of the two start-up settings, kept in a file of its own.
class PublicAppConfig : public Core::Config::Section {
public:
    PublicAppConfig(bool startSyncAtStartup, unsigned int syncStartupMode);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<PublicAppConfig>(*this); }

    CORVANE_CONFIG_ACCESSORS(bool, StartSyncAtStartup)
    CORVANE_CONFIG_ACCESSORS(unsigned int, SyncStartupMode)
};

// "StartSyncAtStartup" false and "SyncStartupMode" 3.
std::shared_ptr<PublicAppConfig> CreateDefaultPublicAppConfig();
// The App section's current two values, read through its getters.
std::shared_ptr<PublicAppConfig> CreatePublicAppConfig(const PrivateAppConfig& app);

}  // namespace Corvane::Config

#pragma once

#include <memory>

#include "Source/Config/PrivateAppConfig.h"
#include "Source/Config/PublicAppConfig.h"

namespace Corvane::Config {

// The App section with its link to the protected public start-up settings. While a public copy is
// linked the two start-up settings answer from it, and only an elevated process can change them.
class AppConfig : public PrivateAppConfig {
public:
    using PrivateAppConfig::PrivateAppConfig;
    explicit AppConfig(const PrivateAppConfig& values) : PrivateAppConfig(values) {}

    // The clone shares the same public copy.
    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<AppConfig>(*this); }

    void SetPublicSettings(std::shared_ptr<PublicAppConfig> publicSettings) { mPublic = std::move(publicSettings); }
    const std::shared_ptr<PublicAppConfig>& GetPublicSettings() const { return mPublic; }

    const bool& GetStartSyncAtStartup() const override;
    void SetStartSyncAtStartup(const bool& proposed) override;
    void ResetStartSyncAtStartup() override;
    const unsigned int& GetSyncStartupMode() const override;
    void SetSyncStartupMode(const unsigned int& proposed) override;
    void ResetSyncStartupMode() override;

private:
    std::shared_ptr<PublicAppConfig> mPublic;
};

}  // namespace Corvane::Config

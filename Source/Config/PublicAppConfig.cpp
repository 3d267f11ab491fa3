#include "Source/Config/PublicAppConfig.h"

#include "Source/Config/PrivateAppConfig.h"

namespace Corvane::Config {

using namespace Core::Config;

PublicAppConfig::PublicAppConfig(bool startSyncAtStartup, unsigned int syncStartupMode) {
    AddScalar<bool>("StartSyncAtStartup", startSyncAtStartup);
    AddScalar<unsigned int>("SyncStartupMode", syncStartupMode, BetweenSigned(0, 3));
}

std::shared_ptr<PublicAppConfig> CreateDefaultPublicAppConfig() {
    return std::make_shared<PublicAppConfig>(false, 3u);
}

std::shared_ptr<PublicAppConfig> CreatePublicAppConfig(const PrivateAppConfig& app) {
    return std::make_shared<PublicAppConfig>(app.GetStartSyncAtStartup(), app.GetSyncStartupMode());
}

}  // namespace Corvane::Config

#include "Source/Backend/CloudSettings.h"

#include "Source/Backend/PinnedRoots.h"
#include "Source/Platform/MachineInfo.h"
#include "support/http/CloudDomains.h"

namespace Backend {

CloudSettings CloudSettings::Defaults() {
    CloudSettings settings;
    settings.releaseUpdateBase = std::string("https://firmware.") + support::cloud_domain;
    settings.testUpdateBase = std::string("https://updates-test.") + support::cloud_domain;
    settings.betaAccessBase = std::string("https://") + support::api_gateway_domain + kBetaAccessStage;
    settings.deviceType = "Corvane" + Util::GetPlatformName();
    settings.testServiceRoots = TestServiceRoots();
    settings.betaAccessRoots = BetaAccessRoots();
    return settings;
}

}  // namespace Backend

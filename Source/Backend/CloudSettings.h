#pragma once

#include <string>
#include <vector>

namespace Backend {

// Where the cloud backend sends its requests and whom it trusts there. The defaults are the
// maker's services; tests point them at loopback peers with their own roots.
struct CloudSettings {
    // The beta-access gateway's stage path, which its base address carries after the host.
    static constexpr const char* kBetaAccessStage = "/default";

    // Base addresses (scheme, host and optional port; the beta base includes the gateway stage).
    std::string releaseUpdateBase;
    std::string testUpdateBase;
    std::string betaAccessBase;
    // The device type the update service knows this program by; "-beta" is appended for beta users.
    std::string deviceType;
    // Pinned roots per service; an empty list leaves the decision to the HTTP layer's trust table.
    std::vector<std::string> releaseServiceRoots;
    std::vector<std::string> testServiceRoots;
    std::vector<std::string> betaAccessRoots;
    // The server certificate's expected common name per service; empty: the host name rules.
    std::string releaseServiceCommonName;
    std::string testServiceCommonName;
    std::string betaAccessCommonName;

    static CloudSettings Defaults();
};

}  // namespace Backend

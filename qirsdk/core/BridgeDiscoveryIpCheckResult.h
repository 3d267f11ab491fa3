#pragma once

#include <string>

namespace qirsdk {

// What verifying one candidate address yielded.
struct BridgeDiscoveryIpCheckResult {
    std::string ip;
    std::string unique_id;
    std::string api_version;
    std::string model_id;
    bool reachable = false;  // a reply body arrived and went to the parser
    bool is_bridge = false;  // the reply was JSON and a unique id resulted
    std::string name;
    std::string sw_version;
    bool factory_new = false;
};

}  // namespace qirsdk

#pragma once

#include <string>

namespace qirstream {

// The device that relays a group's stream to its lights.
struct GroupProxyNode {
    std::string uri;
    std::string mode;
    std::string name;
    std::string model;
    bool isReachable = true;
};

} // namespace qirstream

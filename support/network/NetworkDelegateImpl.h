#pragma once

#include "support/network/NetworkDelegate.h"

namespace support {

// The default delegate: the system's own interfaces (NetworkInterfaces.h).
class NetworkDelegateImpl : public NetworkDelegate {
public:
    std::vector<NetworkInterface> get_network_interfaces() override;
    bool is_wifi_connected() override;
};

}  // namespace support

#pragma once

#include <memory>
#include <vector>

#include "support/network/NetworkInterface.h"

namespace support {

// Where every caller gets the list of network interfaces from; replaceable process-wide.
class NetworkDelegate {
public:
    virtual std::vector<NetworkInterface> get_network_interfaces() = 0;
    virtual bool is_wifi_connected() = 0;
    virtual ~NetworkDelegate() = default;
};

// The list of the delegate in force. The delegate runs under the delegate mutex, so callers take
// turns; a delegate must not call these three functions itself.
std::vector<NetworkInterface> get_network_interfaces();
bool is_wifi_connected();

// Installs `delegate` and returns the one in force before; an empty pointer puts the default
// (the system's own list) back.
std::shared_ptr<NetworkDelegate> set_network_delegate(std::shared_ptr<NetworkDelegate> delegate);

}  // namespace support

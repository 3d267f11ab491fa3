#include "support/network/NetworkDelegateImpl.h"

#include "support/network/NetworkInterfaces.h"

namespace support {

std::vector<NetworkInterface> NetworkDelegateImpl::get_network_interfaces() {
    return enumerate_network_interfaces();
}

bool NetworkDelegateImpl::is_wifi_connected() {
    return has_connected_wifi();
}

}  // namespace support

#pragma once

#include <memory>

#include "support/network/SocketAddress.h"
#include "support/network/SocketUdp.h"

namespace support {

// Makes the real socket behind every SocketUdpDelegator constructed while it is in force.
class SocketUdpDelegatorProvider {
public:
    virtual std::shared_ptr<SocketUdp> get_delegate(const SocketAddress& address) = 0;
    virtual ~SocketUdpDelegatorProvider() = default;
};

// Installs the provider for delegators constructed from now on; earlier delegators keep their
// sockets. An empty pointer puts the default provider (plain SocketUdp objects) back.
void set_socket_udp_delegator_provider(std::shared_ptr<SocketUdpDelegatorProvider> provider);

// Asks the provider in force for a socket on `address`, under the provider mutex.
std::shared_ptr<SocketUdp> make_socket_udp_delegate(const SocketAddress& address);

}  // namespace support

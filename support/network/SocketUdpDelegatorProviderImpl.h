#pragma once

#include "support/network/SocketUdpDelegatorProvider.h"

namespace support {

// The default provider: a plain SocketUdp on the given address.
class SocketUdpDelegatorProviderImpl : public SocketUdpDelegatorProvider {
public:
    std::shared_ptr<SocketUdp> get_delegate(const SocketAddress& address) override;
};

}  // namespace support

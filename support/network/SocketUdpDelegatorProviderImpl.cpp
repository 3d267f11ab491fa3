#include "support/network/SocketUdpDelegatorProviderImpl.h"

namespace support {

std::shared_ptr<SocketUdp> SocketUdpDelegatorProviderImpl::get_delegate(const SocketAddress& address) {
    return std::make_shared<SocketUdp>(address);
}

}  // namespace support

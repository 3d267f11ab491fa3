#pragma once

#include "qirstream/transport/IConnector.h"

#include "support/network/SocketAddress.h"
#include "support/network/SocketUdp.h"

#include <memory>
#include <mutex>

namespace qirstream {

// Carries the stream messages as plain UDP datagrams (the unencrypted streaming mode).
// Send may come from the rendering thread while Connect or Disconnect runs on
// another: the socket is swapped and used under a small lock of its own.
class UdpConnector : public IConnector {
public:
    UdpConnector();
    ~UdpConnector() override;

    bool Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port) override;
    void Disconnect() override;
    bool Send(const std::uint8_t* data, std::uint32_t size) override;

private:
    void DisconnectLocked();

    std::shared_ptr<support::SocketUdp> socket_;
    support::SocketAddress remoteAddress_;
    int connected_ = 0;
    std::mutex mutex_;
};

} // namespace qirstream

#include "qirstream/transport/UdpConnector.h"

#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeAddress.h"

namespace qirstream {

UdpConnector::UdpConnector()
    : remoteAddress_("", 0)
{
}

UdpConnector::~UdpConnector()
{
    std::lock_guard<std::mutex> lock(mutex_);
    DisconnectLocked();
    socket_.reset();
}

bool UdpConnector::Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connected_ == 1) {
        DisconnectLocked();
    }
    socket_ = std::make_shared<support::SocketUdp>(support::SocketAddress("0.0.0.0", 0));
    if (!bridge) {
        return false;
    }
    remoteAddress_.set_ip(BridgeAddress::HostOf(bridge->GetIpAddress()));
    remoteAddress_.set_port(port);
    if (socket_->bind() != 0) {
        return false;
    }
    if (socket_->connect(remoteAddress_) != 0) {
        return false;
    }
    connected_ = 1;
    return true;
}

void UdpConnector::Disconnect()
{
    std::lock_guard<std::mutex> lock(mutex_);
    DisconnectLocked();
}

void UdpConnector::DisconnectLocked()
{
    if (connected_ == 1) {
        socket_->close();
        connected_ = 0;
    }
}

bool UdpConnector::Send(const std::uint8_t* data, std::uint32_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connected_ != 1) {
        return false;
    }
    return socket_->send(reinterpret_cast<const char*>(data), size) > 0;
}

} // namespace qirstream

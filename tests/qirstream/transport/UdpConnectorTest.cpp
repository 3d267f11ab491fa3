#include "qirstream/transport/UdpConnector.h"

#include "StreamTestBridge.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qirstream::test {
namespace {

// A loopback datagram sink.
class UdpPeer {
public:
    UdpPeer()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(local);
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
            port_ = ntohs(local.sin_port);
        }
    }
    ~UdpPeer() { ::close(socket_); }

    std::uint16_t Port() const { return port_; }

    // The next datagram, or nothing within the wait.
    std::vector<std::uint8_t> Receive(int waitMs = 2000)
    {
        pollfd descriptor{socket_, POLLIN, 0};
        if (::poll(&descriptor, 1, waitMs) <= 0) {
            return {};
        }
        std::vector<std::uint8_t> buffer(2048);
        const ssize_t count = ::recv(socket_, buffer.data(), buffer.size(), 0);
        buffer.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return buffer;
    }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

const std::vector<std::uint8_t> Payload = {'Q', 'i', 'r', 1, 2, 3};

TEST(UdpConnector, SendsDatagramsOnlyWhileConnected)
{
    UdpPeer peer;
    UdpConnector connector;
    EXPECT_FALSE(connector.Send(Payload.data(), Payload.size()));
    connector.Disconnect();  // harmless when nothing is open

    auto bridge = MakeReadyBridge(false);
    ASSERT_TRUE(connector.Connect(bridge, peer.Port()));
    EXPECT_TRUE(connector.Send(Payload.data(), Payload.size()));
    EXPECT_EQ(peer.Receive(), Payload);

    connector.Disconnect();
    EXPECT_FALSE(connector.Send(Payload.data(), Payload.size()));
    EXPECT_TRUE(peer.Receive(50).empty());
}

TEST(UdpConnector, AddressPortSuffixIsIgnoredAndTheGivenPortUsed)
{
    UdpPeer peer;
    UdpConnector connector;
    auto bridge = MakeReadyBridge(false);
    bridge->SetIpAddress("127.0.0.1:443");
    ASSERT_TRUE(connector.Connect(bridge, peer.Port()));
    ASSERT_TRUE(connector.Send(Payload.data(), Payload.size()));
    EXPECT_EQ(peer.Receive(), Payload);
}

TEST(UdpConnector, ReconnectReplacesTheConnection)
{
    UdpPeer first;
    UdpPeer second;
    UdpConnector connector;
    auto bridge = MakeReadyBridge(false);
    ASSERT_TRUE(connector.Connect(bridge, first.Port()));
    ASSERT_TRUE(connector.Connect(bridge, second.Port()));
    ASSERT_TRUE(connector.Send(Payload.data(), Payload.size()));
    EXPECT_EQ(second.Receive(), Payload);
    EXPECT_TRUE(first.Receive(50).empty());
}

TEST(UdpConnector, HostNameOrEmptyBridgeFailsToConnect)
{
    UdpConnector connector;
    auto bridge = MakeReadyBridge(false);
    bridge->SetIpAddress("bridge.local");
    EXPECT_FALSE(connector.Connect(bridge, 2100));
    EXPECT_FALSE(connector.Send(Payload.data(), Payload.size()));
    EXPECT_FALSE(connector.Connect(nullptr, 2100));
}

}  // namespace
}  // namespace qirstream::test

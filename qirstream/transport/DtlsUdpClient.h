#pragma once

#include "qirstream/transport/UDPBlocking.h"
#include "qirstream/transport/UDPClientBase.h"

#include "support/network/SocketAddress.h"
#include "support/network/SocketUdp.h"

#include <memory>

namespace qirstream {

// The DTLS records' datagram transport over the support library's UDP socket.
class DtlsUdpClient : public UDPBlocking<UDPClientBase> {
public:
    static constexpr int BindFailed = -0x46;    // the engine's net bind-failed code
    static constexpr int ConnectFailed = -0x44; // the engine's net connect-failed code

    DtlsUdpClient();
    ~DtlsUdpClient() override;

    void Open() override;
    void Close() override;
    int Send(const unsigned char* data, std::size_t length) override;
    int Connect(const char* host, int port) override;
    int ReceiveWithTimeout(unsigned char* buffer, std::size_t length, std::uint32_t timeoutMs) override;

private:
    std::shared_ptr<support::SocketUdp> socket_;
    support::SocketAddress remoteAddress_;
    bool connected_ = false;
};

} // namespace qirstream

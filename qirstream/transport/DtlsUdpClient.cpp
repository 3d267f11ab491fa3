#include "qirstream/transport/DtlsUdpClient.h"

#include <chrono>

#include <mbedtls/ssl.h>

namespace qirstream {

namespace {
constexpr int ReceiveTimedOut = -3;
constexpr int ReceiveInterrupted = -4;
} // namespace

DtlsUdpClient::DtlsUdpClient()
    : remoteAddress_("", 0)
{
}

DtlsUdpClient::~DtlsUdpClient() = default;

void DtlsUdpClient::Open()
{
    socket_ = std::make_shared<support::SocketUdp>(support::SocketAddress("0.0.0.0", 0));
}

void DtlsUdpClient::Close()
{
    if (socket_) {
        socket_->close();
    }
}

int DtlsUdpClient::Connect(const char* host, int port)
{
    remoteAddress_.set_ip(host);
    remoteAddress_.set_port(static_cast<unsigned>(port));
    connected_ = true;
    if (!socket_) {
        return BindFailed;
    }
    if (socket_->bind() != 0) {
        return BindFailed;
    }
    if (socket_->connect(remoteAddress_) != 0) {
        return ConnectFailed;
    }
    return 0;
}

int DtlsUdpClient::Send(const unsigned char* data, std::size_t length)
{
    if (!socket_) {
        return -1;
    }
    return static_cast<int>(socket_->send(reinterpret_cast<const char*>(data), length));
}

int DtlsUdpClient::ReceiveWithTimeout(unsigned char* buffer, std::size_t length, std::uint32_t timeoutMs)
{
    if (!socket_) {
        return -1;
    }
    // An empty datagram carries no record, and 0 would read as the end of the connection: it is
    // skipped, and the wait goes on for what is left of the time-out (0 waits without limit).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint32_t wait = timeoutMs;
    auto result = socket_->receive(reinterpret_cast<char*>(buffer), length, wait);
    while (result == 0) {
        if (timeoutMs != 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return MBEDTLS_ERR_SSL_TIMEOUT;
            }
            wait = static_cast<std::uint32_t>(left.count());
        }
        result = socket_->receive(reinterpret_cast<char*>(buffer), length, wait);
    }
    if (result == ReceiveInterrupted) {
        return MBEDTLS_ERR_SSL_WANT_READ;
    }
    if (result == ReceiveTimedOut) {
        return MBEDTLS_ERR_SSL_TIMEOUT;
    }
    return static_cast<int>(result);
}

} // namespace qirstream

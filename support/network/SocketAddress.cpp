#include "support/network/SocketAddress.h"

#include <utility>

namespace support {

SocketAddress::SocketAddress(std::string ip, std::uint32_t port) : ip(std::move(ip)), port(port) {}

const std::string& SocketAddress::get_ip() const {
    return ip;
}

void SocketAddress::set_ip(std::string value) {
    ip = std::move(value);
}

std::uint32_t SocketAddress::get_port() const {
    return port;
}

void SocketAddress::set_port(std::uint32_t value) {
    port = value;
}

}  // namespace support

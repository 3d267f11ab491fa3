#pragma once

#include <cstdint>
#include <string>

namespace support {

// An IPv4 address in dotted-decimal text ("0.0.0.0" for any local address) and a port, of
// which only the low 16 bits reach the operating system.
class SocketAddress {
public:
    SocketAddress(std::string ip, std::uint32_t port);

    const std::string& get_ip() const;
    void set_ip(std::string ip);
    std::uint32_t get_port() const;
    void set_port(std::uint32_t port);

private:
    std::string ip;
    std::uint32_t port;
};

}  // namespace support

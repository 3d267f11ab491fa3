#pragma once

#include <sys/socket.h>

#include <string>

namespace bridgesim {

// Numeric socket addresses: parsing, printing, and the loopback rule of the simulator.
class NetAddress {
public:
    static bool parse(const std::string& host, int port, sockaddr_storage& address, socklen_t& length);
    static std::string text(const sockaddr_storage& address);
    static bool isLoopback(const std::string& host);
    static int localPort(int socket);
    // Splits "host:port" (or "[v6]:port"); false when malformed.
    static bool splitHostPort(const std::string& text, std::string& host, int& port);
    // A UDP socket bound to host:port; -1 on failure.
    static int bindUdp(const std::string& host, int port);
};

}  // namespace bridgesim

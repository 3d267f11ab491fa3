#include "Source/Remote/SocketOwner.h"

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Corvane {

namespace {

using Address = std::array<quint8, 16>;

// IPv4 addresses are compared in their IPv4-mapped IPv6 form, as dual-stack sockets list them.
Address ToMapped(const QHostAddress& address) {
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    Address mapped{};
    std::memcpy(mapped.data(), bytes.c, mapped.size());
    return mapped;
}

// "0100007F:1F90" (tcp) or 32 hex digits ":1F90" (tcp6): the address is printed as 32-bit words
// of the kernel's memory, so each word's bytes are in this machine's order.
bool ParseEndpoint(const std::string& text, Address& address, quint16& port) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || (colon != 8 && colon != 32) || text.size() - colon - 1 != 4)
        return false;
    std::array<quint8, 16> raw{};
    for (size_t word = 0; word < colon / 8; ++word) {
        quint32 value = 0;
        try {
            value = static_cast<quint32>(std::stoul(text.substr(word * 8, 8), nullptr, 16));
        } catch (const std::exception&) {
            return false;
        }
        std::memcpy(raw.data() + word * 4, &value, 4);
    }
    if (colon == 8) {
        address = Address{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, raw[0], raw[1], raw[2], raw[3]};
    } else {
        address = raw;
    }
    try {
        port = static_cast<quint16>(std::stoul(text.substr(colon + 1), nullptr, 16));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

std::optional<uid_t> SocketOwner::FindInTable(const std::string& tableText, const QHostAddress& peerAddress,
                                              quint16 peerPort, const QHostAddress& localAddress, quint16 localPort) {
    const Address peer = ToMapped(peerAddress);
    const Address local = ToMapped(localAddress);
    std::istringstream lines(tableText);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, own, remote, state, queues, timer, retransmits;
        long long uid = -1;
        if (!(fields >> slot >> own >> remote >> state >> queues >> timer >> retransmits >> uid) || uid < 0)
            continue;
        Address ownAddress{}, remoteAddress{};
        quint16 ownPort = 0, remotePort = 0;
        if (!ParseEndpoint(own, ownAddress, ownPort) || !ParseEndpoint(remote, remoteAddress, remotePort))
            continue;
        if (ownAddress == peer && ownPort == peerPort && remoteAddress == local && remotePort == localPort) {
            return static_cast<uid_t>(uid);
        }
    }
    return std::nullopt;
}

std::optional<uid_t> SocketOwner::OfPeer(const QHostAddress& peerAddress, quint16 peerPort,
                                         const QHostAddress& localAddress, quint16 localPort) {
    // The tables of the calling thread's network namespace.
    for (const char* table : {"/proc/thread-self/net/tcp", "/proc/thread-self/net/tcp6"}) {
        std::ifstream file(table);
        std::stringstream text;
        text << file.rdbuf();
        if (auto uid = FindInTable(text.str(), peerAddress, peerPort, localAddress, localPort))
            return uid;
    }
    return std::nullopt;
}

}  // namespace Corvane

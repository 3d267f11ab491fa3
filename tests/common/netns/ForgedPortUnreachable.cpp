#include "tests/common/netns/ForgedPortUnreachable.h"

#include <arpa/inet.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace corvane::test {

namespace {

std::uint16_t InternetChecksum(const unsigned char* bytes, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    if (length % 2 != 0) {
        sum += static_cast<std::uint32_t>(bytes[length - 1] << 8);
    }
    while (sum >> 16 != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return htons(static_cast<std::uint16_t>(~sum));
}

}  // namespace

bool SendForgedPortUnreachable(const sockaddr_in& victim, const sockaddr_in& peer, const std::string& source)
{
    // ICMP header, then the IP header and the first 8 bytes (the UDP header) of the datagram the
    // victim is said to have sent.
    struct Packet {
        icmphdr icmp;
        iphdr ip;
        udphdr udp;
    } __attribute__((packed)) packet{};
    packet.icmp.type = ICMP_DEST_UNREACH;
    packet.icmp.code = ICMP_PORT_UNREACH;
    packet.ip.version = 4;
    packet.ip.ihl = 5;
    packet.ip.ttl = 64;
    packet.ip.protocol = IPPROTO_UDP;
    packet.ip.tot_len = htons(sizeof(iphdr) + sizeof(udphdr) + 64);
    packet.ip.saddr = victim.sin_addr.s_addr;
    packet.ip.daddr = peer.sin_addr.s_addr;
    packet.ip.check = InternetChecksum(reinterpret_cast<const unsigned char*>(&packet.ip), sizeof(iphdr));
    packet.udp.source = victim.sin_port;
    packet.udp.dest = peer.sin_port;
    packet.udp.len = htons(sizeof(udphdr) + 64);
    packet.icmp.checksum = InternetChecksum(reinterpret_cast<const unsigned char*>(&packet), sizeof(packet));

    const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (raw < 0) {
        return false;
    }
    sockaddr_in from{};
    from.sin_family = AF_INET;
    const bool sent = ::inet_pton(AF_INET, source.c_str(), &from.sin_addr) == 1 &&
                      ::bind(raw, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) == 0 &&
                      ::sendto(raw, &packet, sizeof(packet), 0, reinterpret_cast<const sockaddr*>(&victim),
                               sizeof(victim)) == static_cast<ssize_t>(sizeof(packet));
    ::close(raw);
    return sent;
}

}  // namespace corvane::test

#include "support/network/NetworkInterface.h"

#include <arpa/inet.h>

namespace support {

namespace {
constexpr std::size_t longest_ipv4_text = 15;
}

NetworkInterface::NetworkInterface(const std::string& ip, int inet_type)
    : ip(ip), ip_number(parse_ipv4(ip)), inet_type(inet_type) {}

NetworkInterface::NetworkInterface(const std::string& ip, int inet_type, const std::string& name, bool up,
                                   bool loopback, int type, bool connected)
    : name(name),
      ip(ip),
      ip_number(parse_ipv4(ip)),
      inet_type(inet_type),
      up(up),
      loopback(loopback),
      type(type),
      connected(connected) {}

const std::string& NetworkInterface::get_name() const {
    return name;
}

const std::string& NetworkInterface::get_ip() const {
    return ip;
}

int NetworkInterface::get_inet_type() const {
    return inet_type;
}

int NetworkInterface::get_type() const {
    return type;
}

bool NetworkInterface::is_up() const {
    return up;
}

bool NetworkInterface::is_loopback() const {
    return loopback;
}

bool NetworkInterface::is_connected() const {
    return connected;
}

void NetworkInterface::set_name(const std::string& value) {
    name = value;
}

void NetworkInterface::set_ip(const std::string& value) {
    ip = value;
    if (value.size() <= longest_ipv4_text) {
        ip_number = parse_ipv4(value);
    }
}

void NetworkInterface::set_netmask(const std::string& value) {
    netmask_number = parse_ipv4(value);
}

void NetworkInterface::set_inet_type(int value) {
    inet_type = value;
}

void NetworkInterface::set_type(int value) {
    type = value;
}

void NetworkInterface::set_up(bool value) {
    up = value;
}

void NetworkInterface::set_loopback(bool value) {
    loopback = value;
}

void NetworkInterface::set_connected(bool value) {
    connected = value;
}

std::uint32_t NetworkInterface::parse_ipv4(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return 0;
    }
    return ntohl(address.s_addr);
}

bool NetworkInterface::is_private() const {
    if (inet_type != IPV4) {
        return false;
    }
    in_addr address{};
    if (inet_pton(AF_INET, ip.c_str(), &address) != 1) {
        return false;
    }
    const std::uint32_t number = ntohl(address.s_addr);
    const std::uint32_t a = number >> 24;
    const std::uint32_t b = (number >> 16) & 0xFFu;
    return a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

bool NetworkInterface::is_in_subnet(std::uint32_t address) const {
    if (address == 0 || inet_type != IPV4 || netmask_number == 0) {
        return false;
    }
    const std::uint32_t network = ip_number & netmask_number;
    const std::uint32_t broadcast = network | ~netmask_number;
    return network <= address && address <= broadcast;
}

}  // namespace support

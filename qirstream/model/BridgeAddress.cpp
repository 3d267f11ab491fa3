#include "qirstream/model/BridgeAddress.h"

#include <arpa/inet.h>

#include <netinet/in.h>

namespace qirstream {

namespace {

bool is_ipv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool is_ipv6(const std::string& text)
{
    in6_addr address{};
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// Splits "host:port" / "[v6]:port" / bare v6 into a URL host and a port text.
bool split_host_port(const std::string& address, std::string& host, std::string& port)
{
    if (!address.empty() && address.front() == '[') {
        const std::size_t close = address.find(']');
        if (close == std::string::npos || !is_ipv6(address.substr(1, close - 1))) {
            return false;
        }
        host = address.substr(0, close + 1);
        const std::string rest = address.substr(close + 1);
        if (rest.empty()) {
            return true;
        }
        if (rest.front() != ':') {
            return false;
        }
        port = rest.substr(1);
        return BridgeAddress::IsValidPort(port);
    }
    if (is_ipv6(address)) {
        host = "[" + address + "]";
        return true;
    }
    const std::size_t colon = address.find(':');
    host = address.substr(0, colon);
    if (!is_ipv4(host)) {
        return false;
    }
    if (colon == std::string::npos) {
        return true;
    }
    port = address.substr(colon + 1);
    return BridgeAddress::IsValidPort(port);
}

// The binary form of an IP literal, so that two spellings of one IPv6 address compare equal.
std::string binary_host(const std::string& host)
{
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        return std::string(reinterpret_cast<const char*>(&v6), sizeof(v6));
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return std::string(reinterpret_cast<const char*>(&v4), sizeof(v4));
    }
    return host;
}

int port_number(const std::string& port)
{
    return port.empty() ? 443 : std::stoi(port);
}

} // namespace

std::optional<BridgeAddress::HostAndPort> BridgeAddress::Split(const std::string& address)
{
    HostAndPort parts;
    if (!split_host_port(address, parts.host, parts.port)) {
        return std::nullopt;
    }
    if (!parts.host.empty() && parts.host.front() == '[') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    return parts;
}

bool BridgeAddress::IsSameAddress(const std::string& ipAddress, const std::string& sslPort, const std::string& typed)
{
    std::optional<HostAndPort> stored = Split(ipAddress);
    const std::optional<HostAndPort> wanted = Split(typed);
    if (!stored || !wanted || (!sslPort.empty() && (!stored->port.empty() || !IsValidPort(sslPort)))) {
        return false;
    }
    if (!sslPort.empty()) {
        stored->port = sslPort;
    }
    return binary_host(stored->host) == binary_host(wanted->host) &&
           port_number(stored->port) == port_number(wanted->port);
}

bool BridgeAddress::IsValidPort(const std::string& port)
{
    if (port.empty() || port.size() > 5) {
        return false;
    }
    int value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

std::optional<std::string> BridgeAddress::UrlAuthority(const std::string& ipAddress, const std::string& sslPort)
{
    std::string host;
    std::string port;
    if (!split_host_port(ipAddress, host, port)) {
        return std::nullopt;
    }
    if (!sslPort.empty()) {
        if (!port.empty() || !IsValidPort(sslPort)) {
            return std::nullopt;
        }
        port = sslPort;
    }
    return port.empty() ? host : host + ":" + port;
}

std::string BridgeAddress::EncodePathSegment(const std::string& segment)
{
    static const char hex[] = "0123456789ABCDEF";
    // "." and ".." would be removed or climb a level when the URL is
    // normalised, so a segment made only of dots is encoded whole.
    const bool onlyDots = !segment.empty() && segment.find_first_not_of('.') == std::string::npos;
    std::string encoded;
    encoded.reserve(segment.size());
    for (char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || (c == '.' && !onlyDots) || c == '_' || c == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

std::string BridgeAddress::HostOf(const std::string& address)
{
    if (!address.empty() && address.front() == '[') {
        const std::size_t close = address.find(']');
        return close == std::string::npos ? address : address.substr(1, close - 1);
    }
    const std::size_t colon = address.find(':');
    const bool hostAndPort = colon != std::string::npos && address.find(':', colon + 1) == std::string::npos;
    return hostAndPort ? address.substr(0, colon) : address;
}

} // namespace qirstream

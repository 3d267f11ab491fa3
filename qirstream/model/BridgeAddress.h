#pragma once

#include <optional>
#include <string>

namespace qirstream {

// Checks what goes into a bridge URL, so that a crafted address or id taken
// from the network or from the bridge file can never point a request (which
// carries the application key) anywhere else.
class BridgeAddress {
public:
    // "host[:port]" for a URL: the address must be an IPv4 literal, optionally
    // with ":port", or an IPv6 literal (bare or in brackets, optionally
    // "[v6]:port"); a port is 1 to 65535 in decimal. sslPort, when not empty,
    // must be such a port and the address must then carry none. Nothing when
    // the address or the port is not acceptable.
    static std::optional<std::string> UrlAuthority(const std::string& ipAddress, const std::string& sslPort);
    static bool IsValidPort(const std::string& port);
    // The host part of a bridge address that may carry its REST port: "192.168.1.2:443" and
    // "[fe80::1]:443" give "192.168.1.2" and "fe80::1"; a bare IPv6 literal stays as it is.
    static std::string HostOf(const std::string& address);
    // Percent-encodes every byte outside the unreserved set of RFC 3986.
    static std::string EncodePathSegment(const std::string& segment);
};

} // namespace qirstream

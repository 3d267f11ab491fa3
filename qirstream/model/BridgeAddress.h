#pragma once

#include <optional>
#include <string>

namespace qirstream {

// Checks what goes into a bridge URL, so that a crafted address or id taken
// from the network or from the bridge file can never point a request (which
// carries the application key) anywhere else.
class BridgeAddress {
public:
    // A bridge's address in its one stored form: the host as an IP literal (IPv6 without
    // brackets) and the REST port ("" for the default, 443).
    struct HostAndPort {
        std::string host;
        std::string port;
    };
    // Reads an address as a user or a discovery gives it: "192.168.1.2", "192.168.1.2:8443",
    // "fe80::1", "[fe80::1]" or "[fe80::1]:8443". Nothing when it is not such an address.
    static std::optional<HostAndPort> Split(const std::string& address);
    // True when a stored address (either the host and port apart, or an older record holding
    // "host:port" as its address) and a typed address name the same host and port; no port
    // means 443.
    static bool IsSameAddress(const std::string& ipAddress, const std::string& sslPort, const std::string& typed);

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

#pragma once

#include <cstdint>
#include <string>

namespace support {

// Address family of a NetworkInterface record; every family that is not IPv4 counts as IPV6.
enum InetType : std::int32_t {
    IPV4 = 0,
    IPV6 = 1,
};

// Kind of the interface a record belongs to.
enum NetworkInterfaceType : std::int32_t {
    UNKNOWN = 0,
    WIRED = 1,
    WIFI = 2,
    CELLULAR = 3,
};

// One address of one network interface, as the enumeration (NetworkInterfaces.h) lists it.
// Inet type and kind are kept as plain integers (InetType, NetworkInterfaceType values).
class NetworkInterface {
public:
    NetworkInterface() = default;
    NetworkInterface(const std::string& ip, int inet_type);
    NetworkInterface(const std::string& ip, int inet_type, const std::string& name, bool up, bool loopback, int type,
                     bool connected);

    const std::string& get_name() const;
    const std::string& get_ip() const;
    int get_inet_type() const;
    int get_type() const;
    bool is_up() const;
    bool is_loopback() const;
    bool is_connected() const;

    void set_name(const std::string& name);
    // Keeps the text; re-derives the ip number only from texts of at most 15 characters, so an
    // IPv6 text leaves the previous number in place.
    void set_ip(const std::string& ip);
    // Keeps only the number of the netmask text (0 when it is not a dotted quad).
    void set_netmask(const std::string& netmask);
    void set_inet_type(int inet_type);
    void set_type(int type);
    void set_up(bool up);
    void set_loopback(bool loopback);
    void set_connected(bool connected);

    // The number of a dotted-quad IPv4 address, first group in the most significant byte;
    // 0 for any text that is not exactly such an address.
    static std::uint32_t parse_ipv4(const std::string& text);

    // IPv4 in 10/8, 127/8, 172.16/12 or 192.168/16.
    bool is_private() const;
    // Whether the address number lies in this record's IPv4 subnet, network and broadcast
    // addresses included. False for address 0, for records that are not IPv4 and for records
    // without a netmask.
    bool is_in_subnet(std::uint32_t address) const;

private:
    std::string name;
    std::string ip;
    std::uint32_t ip_number = 0;
    std::uint32_t netmask_number = 0;
    std::int32_t inet_type = IPV4;
    bool up = false;
    bool loopback = false;
    std::int32_t type = UNKNOWN;
    bool connected = false;
};

}  // namespace support

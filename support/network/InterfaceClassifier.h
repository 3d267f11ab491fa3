#pragma once

#include <string>

namespace support {

// Tells wired, Wi-Fi and cellular interfaces apart from the kernel's description of each
// interface under sysfs (/sys/class/net/<name>), and decides which interfaces are real ones
// that may reach a bridge on the local network.
class InterfaceClassifier {
public:
    static constexpr const char* default_root = "/sys/class/net";

    // `sysfs_root` holds one folder per interface, laid out as /sys/class/net is.
    explicit InterfaceClassifier(std::string sysfs_root = default_root);

    // A NetworkInterfaceType value: WIFI for a wireless device, CELLULAR for a mobile-broadband
    // one, WIRED for an Ethernet link backed by hardware, UNKNOWN when nothing tells (virtual
    // links, loopback, an unknown or unsafe name).
    int kind_of(const std::string& name) const;

    // Whether an interface of this name and kind is a real wired or Wi-Fi one. Loopback and
    // virtual interfaces (containers, bridges, tunnels) never are; eth*, en* and wl* names and
    // interfaces classified as wired or Wi-Fi are.
    static bool is_candidate(const std::string& name, int type);

private:
    std::string root;
};

}  // namespace support

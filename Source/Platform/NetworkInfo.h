#pragma once

#include <string>

namespace Util {

// Facts about the machine's network. The sysfs root (laid out as /sys/class/net) can be given
// for tests.

// The hardware address of the primary Ethernet-type interface ("%02x:..:%02x", 17 characters):
// the first hardware-backed wired interface by name, else the first wireless one; empty when
// there is none.
std::string GetMacAddress();
std::string GetMacAddress(const std::string& sysfsRoot);
// The dotted IPv4 address of the first non-loopback interface that has one; empty when none.
std::string GetLocalIPAddress();
// The Wi-Fi network's name (from NetworkManager, when it runs), else the name of the first
// hardware-backed wired interface (connected or not), else empty. `isWireless` tells which.
std::string GetNetworkName(bool* isWireless = nullptr);
std::string GetNetworkName(const std::string& sysfsRoot, bool* isWireless);

}  // namespace Util

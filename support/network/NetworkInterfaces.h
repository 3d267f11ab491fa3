#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/network/InterfaceClassifier.h"
#include "support/network/NetworkInterface.h"

namespace support {

// One record per entry of the system's interface-address list, in the system's order, each
// with its kind and its connected flag (see `probe_connected`). Every call enumerates afresh;
// an empty list when the system list cannot be read. Takes no lock. The classifier decides the
// kinds; the default one reads /sys/class/net.
std::vector<NetworkInterface> enumerate_network_interfaces();
std::vector<NetworkInterface> enumerate_network_interfaces(const InterfaceClassifier& classifier);

// Whether the enumeration lists a connected Wi-Fi record.
bool has_connected_wifi();

// Moves the connected Wi-Fi records to the front (the order within each group is not kept).
std::vector<NetworkInterface> sort_connected_wifi_first(std::vector<NetworkInterface> interfaces);

// The name of the first connected wired or Wi-Fi record with a private address whose subnet
// holds `address` (in the encoding of NetworkInterface::parse_ipv4); empty when there is none.
std::string find_interface_name(std::uint32_t address);

// From now on every enumeration returns this one record (Wi-Fi, up, connected).
void set_fixed_network_interface(const std::string& ip, const std::string& name, int inet_type);

// The kind of the record's interface (a NetworkInterfaceType value), from sysfs.
int detect_interface_type(const NetworkInterface& record);

// Whether the record's address is usable: the interface is up, the address is set and not
// 0.0.0.0, the interface is a real wired or Wi-Fi one (InterfaceClassifier::is_candidate, from
// the record's name and kind), and a socket can be bound to the address.
bool probe_connected(const NetworkInterface& record);

}  // namespace support

// qir-ifaces: lists every interface address with its kind and connected flag, as the bridge
// discovery sees them, and names the interface that discovery would bind to and scan.
//
//   qir-ifaces            the table and the choice
//   qir-ifaces --help

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/network/InterfaceClassifier.h"
#include "support/network/NetworkDelegate.h"
#include "support/network/NetworkInterface.h"
#include "support/network/NetworkInterfaces.h"

namespace {

const char* kind_text(int type) {
    switch (type) {
    case support::WIRED:
        return "wired";
    case support::WIFI:
        return "wifi";
    case support::CELLULAR:
        return "cellular";
    default:
        return "unknown";
    }
}

const char* family_text(const support::NetworkInterface& record) {
    if (record.get_inet_type() == support::IPV4) {
        return "ipv4";
    }
    return record.get_ip().empty() ? "link" : "ipv6";
}

// The discovery's choice: in Wi-Fi-first order, the IPv4 addresses of real interfaces that are
// up and not loopback qualify; the first private one wins, else the first one.
std::optional<support::NetworkInterface> discovery_choice(const std::vector<support::NetworkInterface>& records) {
    std::optional<support::NetworkInterface> choice;
    for (const support::NetworkInterface& record : support::sort_connected_wifi_first(records)) {
        const bool qualifies = record.get_inet_type() == support::IPV4 && !record.is_loopback() && record.is_up() &&
                               support::InterfaceClassifier::is_candidate(record.get_name(), record.get_type());
        if (!qualifies) {
            continue;
        }
        if (!choice) {
            choice = record;
        }
        if (record.is_private()) {
            choice = record;
            break;
        }
    }
    return choice;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: qir-ifaces\n"
                     "Lists the network interfaces (name, family, address, kind, up, connected)\n"
                     "and the one the bridge discovery would use.\n");
        return help ? 0 : 2;
    }
    const std::vector<support::NetworkInterface> records = support::get_network_interfaces();
    std::printf("%-16s %-5s %-40s %-8s %-3s %s\n", "NAME", "FAM", "ADDRESS", "KIND", "UP", "CONNECTED");
    for (const support::NetworkInterface& record : records) {
        std::printf("%-16s %-5s %-40s %-8s %-3s %s\n", record.get_name().c_str(), family_text(record),
                    record.get_ip().empty() ? "-" : record.get_ip().c_str(), kind_text(record.get_type()),
                    record.is_up() ? "yes" : "no", record.is_connected() ? "yes" : "no");
    }
    const std::optional<support::NetworkInterface> choice = discovery_choice(records);
    if (choice) {
        std::printf("discovery would use: %s %s\n", choice->get_name().c_str(), choice->get_ip().c_str());
    } else {
        std::printf("discovery would use: none (no IPv4 address on a real wired or Wi-Fi interface)\n");
    }
    return 0;
}

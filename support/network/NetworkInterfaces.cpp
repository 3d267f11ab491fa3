#include "support/network/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <utility>

#include "support/log/Log.h"

namespace support {

namespace {

void log_network(log::Level level, const std::string& text) {
    log::Log::instance << log::Component::Network << level << text << log::endl;
}

struct FixedInterface {
    std::mutex mutex;
    std::optional<NetworkInterface> record;
};

FixedInterface& fixed_interface() {
    static FixedInterface fixed;
    return fixed;
}

std::optional<NetworkInterface> fixed_record() {
    FixedInterface& fixed = fixed_interface();
    std::lock_guard<std::mutex> lock(fixed.mutex);
    return fixed.record;
}

// The address text of an entry, and its netmask text for IPv4; empty for other families.
std::pair<std::string, std::string> address_texts(const sockaddr* address, const sockaddr* netmask) {
    if (address == nullptr) {
        return {};
    }
    if (address->sa_family == AF_INET) {
        char ip[INET_ADDRSTRLEN] = {};
        char mask[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, ip, sizeof(ip));
        if (netmask != nullptr) {
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(netmask)->sin_addr, mask, sizeof(mask));
        }
        return {ip, mask};
    }
    if (address->sa_family == AF_INET6) {
        char ip[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, ip, sizeof(ip));
        return {ip, {}};
    }
    return {};
}

NetworkInterface make_record(const ifaddrs& entry, const InterfaceClassifier& classifier) {
    const std::string name = entry.ifa_name != nullptr ? entry.ifa_name : "";
    log_network(log::Level::Debug, "Network: network_interface found, name: " + name);
    const bool ipv4 = entry.ifa_addr != nullptr && entry.ifa_addr->sa_family == AF_INET;
    const auto [ip, netmask] = address_texts(entry.ifa_addr, entry.ifa_netmask);
    log_network(log::Level::Debug, "Network: network network_interface found, ip: " + ip + ", name: " + name);
    NetworkInterface record;
    record.set_ip(ip);
    record.set_netmask(netmask);
    record.set_name(name);
    record.set_inet_type(ipv4 ? IPV4 : IPV6);
    record.set_up((entry.ifa_flags & IFF_UP) != 0);
    record.set_loopback((entry.ifa_flags & IFF_LOOPBACK) != 0);
    record.set_type(classifier.kind_of(name));
    record.set_connected(probe_connected(record));
    return record;
}

// Closes the descriptor when it goes out of scope.
class ProbeSocket {
public:
    explicit ProbeSocket(int family) : descriptor(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~ProbeSocket() {
        if (descriptor != -1) {
            ::close(descriptor);
        }
    }
    ProbeSocket(const ProbeSocket&) = delete;
    ProbeSocket& operator=(const ProbeSocket&) = delete;

    bool bind(const void* address, socklen_t length) const {
        return descriptor != -1 && ::bind(descriptor, static_cast<const sockaddr*>(address), length) >= 0;
    }

private:
    int descriptor;
};

bool can_bind(const NetworkInterface& record) {
    if (record.get_inet_type() == IPV4) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        if (inet_pton(AF_INET, record.get_ip().c_str(), &address.sin_addr) != 1) {
            return false;
        }
        return ProbeSocket(AF_INET).bind(&address, sizeof(address));
    }
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    if (inet_pton(AF_INET6, record.get_ip().c_str(), &address.sin6_addr) != 1) {
        return false;
    }
    address.sin6_scope_id = if_nametoindex(record.get_name().c_str());
    if (address.sin6_scope_id == 0) {
        return false;
    }
    return ProbeSocket(AF_INET6).bind(&address, sizeof(address));
}

}  // namespace

std::vector<NetworkInterface> enumerate_network_interfaces() {
    static const InterfaceClassifier classifier;
    return enumerate_network_interfaces(classifier);
}

std::vector<NetworkInterface> enumerate_network_interfaces(const InterfaceClassifier& classifier) {
    log_network(log::Level::Debug, "Network: get all network interfaces");
    if (std::optional<NetworkInterface> fixed = fixed_record()) {
        return {*fixed};
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        log_network(log::Level::Error, "Network: error retrieving network interfaces");
        return {};
    }
    log_network(log::Level::Debug, "Network: network interfaces retrieved; check for results");
    std::vector<NetworkInterface> records;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        records.push_back(make_record(*entry, classifier));
    }
    freeifaddrs(list);
    return records;
}

bool has_connected_wifi() {
    for (const NetworkInterface& record : enumerate_network_interfaces()) {
        if (record.get_type() == WIFI && record.is_connected()) {
            return true;
        }
    }
    return false;
}

std::vector<NetworkInterface> sort_connected_wifi_first(std::vector<NetworkInterface> interfaces) {
    const auto usable_wifi = [](const NetworkInterface& record) {
        return record.get_type() == WIFI && record.is_connected();
    };
    // Two cursors from both ends; each exchange puts a usable Wi-Fi record from the back in
    // place of the first other record from the front.
    auto front = interfaces.begin();
    auto back = interfaces.end();
    for (;;) {
        while (front != back && usable_wifi(*front)) {
            ++front;
        }
        if (front == back) {
            break;
        }
        do {
            --back;
            if (back == front) {
                return interfaces;
            }
        } while (!usable_wifi(*back));
        std::swap(*front, *back);
        ++front;
    }
    return interfaces;
}

std::string find_interface_name(std::uint32_t address) {
    for (const NetworkInterface& record : enumerate_network_interfaces()) {
        const bool wired_or_wifi = record.get_type() == WIFI || record.get_type() == WIRED;
        if (wired_or_wifi && record.is_connected() && record.is_private() && record.is_in_subnet(address)) {
            return record.get_name();
        }
    }
    return {};
}

void set_fixed_network_interface(const std::string& ip, const std::string& name, int inet_type) {
    FixedInterface& fixed = fixed_interface();
    std::lock_guard<std::mutex> lock(fixed.mutex);
    NetworkInterface record = fixed.record.value_or(NetworkInterface());
    record.set_ip(ip);
    record.set_name(name);
    record.set_inet_type(inet_type);
    record.set_up(true);
    record.set_loopback(false);
    record.set_type(WIFI);
    record.set_connected(true);
    fixed.record = std::move(record);
}

int detect_interface_type(const NetworkInterface& record) {
    return InterfaceClassifier().kind_of(record.get_name());
}

bool probe_connected(const NetworkInterface& record) {
    return record.is_up() && !record.get_ip().empty() && record.get_ip() != "0.0.0.0" &&
           InterfaceClassifier::is_candidate(record.get_name(), record.get_type()) && can_bind(record);
}

}  // namespace support

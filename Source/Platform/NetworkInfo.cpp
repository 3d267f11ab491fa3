#include "Source/Platform/NetworkInfo.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QList>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Util {
namespace {

constexpr const char* defaultSysfsRoot = "/sys/class/net";
// ARPHRD_ETHER: Ethernet and Wi-Fi links alike.
constexpr const char* ethernetLinkType = "1";

struct HardwareInterface {
    std::string name;
    bool wireless = false;
};

std::string ReadFirstLine(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Ethernet-type interfaces backed by a device (no loopback, bridges, tunnels or veth links),
// wired ones first, each group by name.
std::vector<HardwareInterface> HardwareInterfaces(const std::string& sysfsRoot) {
    std::vector<HardwareInterface> interfaces;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sysfsRoot, error)) {
        const std::filesystem::path folder = entry.path();
        if (!std::filesystem::exists(folder / "device", error) || ReadFirstLine(folder / "type") != ethernetLinkType) {
            continue;
        }
        interfaces.push_back({folder.filename().string(), std::filesystem::exists(folder / "wireless", error) ||
                                                              std::filesystem::exists(folder / "phy80211", error)});
    }
    std::sort(interfaces.begin(), interfaces.end(), [](const HardwareInterface& left, const HardwareInterface& right) {
        return left.wireless != right.wireless ? !left.wireless : left.name < right.name;
    });
    return interfaces;
}

bool IsHardwareAddress(const std::string& text) {
    if (text.size() != 17 || text == "00:00:00:00:00:00") {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        const bool separator = index % 3 == 2;
        if (separator ? character != ':' : !std::isxdigit(static_cast<unsigned char>(character))) {
            return false;
        }
    }
    return true;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

// The network name of the active Wi-Fi connection as NetworkManager reports it; empty when
// NetworkManager (or the system bus) is not there.
std::string WifiNetworkName() {
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return {};
    }
    const QString service = QStringLiteral("org.freedesktop.NetworkManager");
    QDBusInterface manager(service, QStringLiteral("/org/freedesktop/NetworkManager"), service, bus);
    if (!manager.isValid()) {
        return {};
    }
    const QDBusReply<QList<QDBusObjectPath>> devices = manager.call(QStringLiteral("GetDevices"));
    if (!devices.isValid()) {
        return {};
    }
    constexpr unsigned wifiDeviceType = 2;
    for (const QDBusObjectPath& device : devices.value()) {
        QDBusInterface deviceInterface(service, device.path(), service + QStringLiteral(".Device"), bus);
        if (deviceInterface.property("DeviceType").toUInt() != wifiDeviceType) {
            continue;
        }
        QDBusInterface wireless(service, device.path(), service + QStringLiteral(".Device.Wireless"), bus);
        const QDBusObjectPath accessPoint = wireless.property("ActiveAccessPoint").value<QDBusObjectPath>();
        if (accessPoint.path().isEmpty() || accessPoint.path() == QStringLiteral("/")) {
            continue;
        }
        QDBusInterface point(service, accessPoint.path(), service + QStringLiteral(".AccessPoint"), bus);
        const QByteArray name = point.property("Ssid").toByteArray();
        if (!name.isEmpty()) {
            return name.toStdString();
        }
    }
    return {};
}

}  // namespace

std::string GetMacAddress() {
    return GetMacAddress(defaultSysfsRoot);
}

std::string GetMacAddress(const std::string& sysfsRoot) {
    for (const HardwareInterface& interface : HardwareInterfaces(sysfsRoot)) {
        const std::string address = Lower(ReadFirstLine(std::filesystem::path(sysfsRoot) / interface.name / "address"));
        if (IsHardwareAddress(address)) {
            return address;
        }
    }
    return {};
}

std::string GetLocalIPAddress() {
    ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) != 0) {
        return {};
    }
    std::string result;
    for (const ifaddrs* entry = addresses; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr) {
            result = text;
            break;
        }
    }
    freeifaddrs(addresses);
    return result;
}

std::string GetNetworkName(bool* isWireless) {
    const std::string wifiName = WifiNetworkName();
    if (!wifiName.empty()) {
        if (isWireless != nullptr) {
            *isWireless = true;
        }
        return wifiName;
    }
    return GetNetworkName(defaultSysfsRoot, isWireless);
}

std::string GetNetworkName(const std::string& sysfsRoot, bool* isWireless) {
    if (isWireless != nullptr) {
        *isWireless = false;
    }
    for (const HardwareInterface& interface : HardwareInterfaces(sysfsRoot)) {
        if (!interface.wireless) {
            return interface.name;
        }
    }
    return {};
}

}  // namespace Util

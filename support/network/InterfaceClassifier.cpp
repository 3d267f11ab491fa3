#include "support/network/InterfaceClassifier.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "support/network/NetworkInterface.h"

namespace support {

namespace {

namespace fs = std::filesystem;

// The kernel's hardware type of an Ethernet link.
constexpr std::string_view ether_hardware_type = "1";

bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string first_line(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The DEVTYPE value of the interface's uevent file; empty when there is none.
std::string device_type(const fs::path& folder) {
    std::ifstream file(folder / "uevent");
    constexpr std::string_view key = "DEVTYPE=";
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            return line.substr(key.size());
        }
    }
    return {};
}

// A name that stays inside the root folder.
bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool starts_with_any(const std::string& name, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes) {
        if (std::string_view(name).substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
}

}  // namespace

InterfaceClassifier::InterfaceClassifier(std::string sysfs_root) : root(std::move(sysfs_root)) {}

int InterfaceClassifier::kind_of(const std::string& name) const {
    if (!is_plain_name(name)) {
        return UNKNOWN;
    }
    const fs::path folder = fs::path(root) / name;
    if (path_exists(folder / "wireless") || path_exists(folder / "phy80211")) {
        return WIFI;
    }
    const std::string devtype = device_type(folder);
    if (devtype == "wlan") {
        return WIFI;
    }
    if (devtype == "wwan") {
        return CELLULAR;
    }
    if (!devtype.empty()) {
        return UNKNOWN;  // bridges, bonds, VLANs and other software devices
    }
    if (first_line(folder / "type") == ether_hardware_type && path_exists(folder / "device")) {
        return WIRED;
    }
    return UNKNOWN;
}

bool InterfaceClassifier::is_candidate(const std::string& name, int type) {
    if (starts_with_any(name, {"lo", "docker", "veth", "br-", "virbr", "tun", "tap"})) {
        return false;
    }
    return starts_with_any(name, {"eth", "en", "wl"}) || type == WIRED || type == WIFI;
}

}  // namespace support

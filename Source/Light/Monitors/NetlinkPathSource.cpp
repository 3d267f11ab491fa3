#include "Source/Light/Monitors/NetlinkPathSource.h"

#include "Source/Platform/Installation.h"
#include "support/network/InterfaceClassifier.h"
#include "support/network/NetworkInterface.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <utility>

namespace Qir {
namespace {

constexpr int kindWired = 1;
constexpr int kindWireless = 2;

}  // namespace

NetlinkPathSource::Classifier NetlinkPathSource::DefaultClassifier() {
    return [](const std::string& name) {
        const support::InterfaceClassifier sysfs;
        const int kind = sysfs.kind_of(name);
        if (!support::InterfaceClassifier::is_candidate(name, kind)) {
            return 0;
        }
        if (kind == support::WIFI || name.rfind("wl", 0) == 0) {
            return kindWireless;
        }
        return kindWired;
    };
}

NetlinkPathSource::NetlinkPathSource(Classifier kindOf) : classifier(std::move(kindOf)) {}

NetlinkPathSource::~NetlinkPathSource() {
    Stop();
}

bool NetlinkPathSource::Start(Update onUpdate) {
    if (worker.joinable()) {
        return true;
    }
    netlinkFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (netlinkFd < 0) {
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (bind(netlinkFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(netlinkFd);
        netlinkFd = -1;
        return false;
    }
    wakeFd = eventfd(0, EFD_CLOEXEC);
    update = std::move(onUpdate);
    worker = std::thread([this] { Run(); });
    return true;
}

void NetlinkPathSource::Stop() {
    if (worker.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
        worker.join();
    }
    for (int* fd : {&netlinkFd, &wakeFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::vector<std::string> NetlinkPathSource::SatisfiedInterfaces(bool wireless) const {
    std::lock_guard<std::mutex> lock(interfaceMutex);
    return wireless ? wirelessInterfaces : wiredInterfaces;
}

void NetlinkPathSource::Run() {
    Util::SetThreadName(nullptr, "NetworkMonitor");
    Report();
    char buffer[16384];
    while (true) {
        pollfd fds[2] = {{netlinkFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents != 0) {
            // Drain the burst, then look at the links once.
            while (recv(netlinkFd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
            }
            Report();
        }
    }
}

void NetlinkPathSource::Report() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return;
    }
    std::map<std::string, bool> running;
    std::map<std::string, bool> hasAddress;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const std::string name = entry->ifa_name ? entry->ifa_name : "";
        running[name] = running[name] || ((entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING));
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            hasAddress[name] = true;
        }
    }
    freeifaddrs(list);
    std::vector<std::string> wired;
    std::vector<std::string> wireless;
    for (const auto& [name, up] : running) {
        if (!up || !hasAddress[name]) {
            continue;
        }
        const int kind = classifier(name);
        if (kind == kindWired) {
            wired.push_back(name);
        } else if (kind == kindWireless) {
            wireless.push_back(name);
        }
    }
    {
        std::lock_guard<std::mutex> lock(interfaceMutex);
        wiredInterfaces = wired;
        wirelessInterfaces = wireless;
    }
    update(!wired.empty(), !wireless.empty());
}

}  // namespace Qir

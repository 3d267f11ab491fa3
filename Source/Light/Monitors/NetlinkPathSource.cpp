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

NetlinkPathSource::NetlinkPathSource(Classifier kindOf) : mClassifier(std::move(kindOf)) {}

NetlinkPathSource::~NetlinkPathSource() {
    Stop();
}

bool NetlinkPathSource::Start(Update onUpdate) {
    if (mWorker.joinable()) {
        return true;
    }
    mNetlinkFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (mNetlinkFd < 0) {
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (bind(mNetlinkFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(mNetlinkFd);
        mNetlinkFd = -1;
        return false;
    }
    mWakeFd = eventfd(0, EFD_CLOEXEC);
    mUpdate = std::move(onUpdate);
    mWorker = std::thread([this] { Run(); });
    return true;
}

void NetlinkPathSource::Stop() {
    if (mWorker.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(mWakeFd, &one, sizeof one);
        mWorker.join();
    }
    for (int* fd : {&mNetlinkFd, &mWakeFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::vector<std::string> NetlinkPathSource::SatisfiedInterfaces(bool wireless) const {
    std::lock_guard<std::mutex> lock(mInterfaceMutex);
    return wireless ? mWirelessInterfaces : mWiredInterfaces;
}

void NetlinkPathSource::Run() {
    Util::SetThreadName(nullptr, "NetworkMonitor");
    Report();
    char buffer[16384];
    while (true) {
        pollfd fds[2] = {{mNetlinkFd, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents != 0) {
            // Drain the burst, then look at the links once.
            while (recv(mNetlinkFd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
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
        const int kind = mClassifier(name);
        if (kind == kindWired) {
            wired.push_back(name);
        } else if (kind == kindWireless) {
            wireless.push_back(name);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mInterfaceMutex);
        mWiredInterfaces = wired;
        mWirelessInterfaces = wireless;
    }
    mUpdate(!wired.empty(), !wireless.empty());
}

}  // namespace Qir

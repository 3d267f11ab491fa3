#include "Source/Platform/NetworkChangeMonitor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace Util {
namespace {

bool IsNetworkStateMessage(uint16_t type) {
    switch (type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
    case RTM_NEWADDR:
    case RTM_DELADDR:
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
        return true;
    default:
        return false;
    }
}

// Reads every message waiting on the socket; true when one of them reports a change.
bool DrainMessages(int socketFd) {
    bool changed = false;
    std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t length = recv(socketFd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (length <= 0) {
            // Nothing more (or the kernel dropped messages: ENOBUFS); a drop still means change.
            return changed || (length < 0 && errno == ENOBUFS);
        }
        int remaining = static_cast<int>(length);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            changed = changed || IsNetworkStateMessage(header->nlmsg_type);
        }
    }
}

}  // namespace

NetworkChangeMonitor::NetworkChangeMonitor(std::function<void()> callback) : callback(std::move(callback)) {
    socketFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (socketFd < 0) {
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(socketFd);
        socketFd = -1;
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(socketFd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &NetworkChangeMonitor::OnReadable);
}

NetworkChangeMonitor::~NetworkChangeMonitor() {
    notifier.reset();
    if (socketFd >= 0) {
        close(socketFd);
    }
}

bool NetworkChangeMonitor::IsWatching() const {
    return socketFd >= 0;
}

void NetworkChangeMonitor::OnReadable() {
    if (DrainMessages(socketFd) && callback) {
        callback();
    }
}

namespace {

// One monitor for the life of the process, owned by the GUI thread; a new registration replaces
// it. It is never destroyed at exit, where the event loop it belongs to is already gone.
void ReplaceMonitor(const std::function<void()>& callback) {
    static NetworkChangeMonitor* monitor = nullptr;
    delete monitor;
    monitor = new NetworkChangeMonitor(callback);
}

}  // namespace

void RegisterNetworkChangeCallback(const std::function<void()>& callback) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() != application->thread()) {
        // Made on the GUI thread, whose event loop watches the socket and calls back.
        QMetaObject::invokeMethod(
            application, [callback] { ReplaceMonitor(callback); }, Qt::QueuedConnection);
        return;
    }
    ReplaceMonitor(callback);
}

}  // namespace Util

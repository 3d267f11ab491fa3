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

NetworkChangeMonitor::NetworkChangeMonitor(std::function<void()> callback) : mCallback(std::move(callback)) {
    mSocketFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (mSocketFd < 0) {
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (bind(mSocketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(mSocketFd);
        mSocketFd = -1;
        return;
    }
    mNotifier = std::make_unique<QSocketNotifier>(mSocketFd, QSocketNotifier::Read);
    connect(mNotifier.get(), &QSocketNotifier::activated, this, &NetworkChangeMonitor::OnReadable);
}

NetworkChangeMonitor::~NetworkChangeMonitor() {
    mNotifier.reset();
    if (mSocketFd >= 0) {
        close(mSocketFd);
    }
}

bool NetworkChangeMonitor::IsWatching() const {
    return mSocketFd >= 0;
}

void NetworkChangeMonitor::OnReadable() {
    if (DrainMessages(mSocketFd) && mCallback) {
        mCallback();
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

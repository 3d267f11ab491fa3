#include "Source/Platform/GraphicsDeviceMonitor.h"

#include "Source/Platform/Log.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace Util {

namespace {

constexpr uint32_t kKernelEventGroup = 1;
constexpr size_t kMessageLimit = 8192;

}  // namespace

GraphicsDeviceMonitor::GraphicsDeviceMonitor(Callback onChange) : mCallback(std::move(onChange)) {
    mSocket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (mSocket < 0) {
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelEventGroup;
    const int on = 1;
    if (::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::setsockopt(mSocket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        Log("Graphics device changes are not watched: %s\n", std::strerror(errno));
        ::close(mSocket);
        mSocket = -1;
        return;
    }
    mNotifier = std::make_unique<QSocketNotifier>(mSocket, QSocketNotifier::Read);
    QObject::connect(mNotifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

GraphicsDeviceMonitor::~GraphicsDeviceMonitor() {
    mNotifier.reset();
    if (mSocket >= 0) {
        ::close(mSocket);
    }
}

std::string GraphicsDeviceMonitor::GraphicsDevicePath(const char* message, size_t length) {
    // "action@devpath\0KEY=value\0KEY=value\0..."
    std::string_view subsystem;
    std::string_view devicePath;
    for (size_t start = 0; start < length;) {
        const size_t end = std::string_view(message + start, length - start).find('\0');
        const std::string_view field(message + start, end == std::string_view::npos ? length - start : end);
        if (field.substr(0, 10) == "SUBSYSTEM=") {
            subsystem = field.substr(10);
        } else if (field.substr(0, 8) == "DEVPATH=") {
            devicePath = field.substr(8);
        }
        start += field.size() + 1;
    }
    return subsystem == "drm" && !devicePath.empty() ? std::string(devicePath) : std::string();
}

void GraphicsDeviceMonitor::ReadEvents() {
    std::array<char, kMessageLimit> buffer{};
    std::array<char, CMSG_SPACE(sizeof(ucred))> control{};
    for (;;) {
        iovec part{buffer.data(), buffer.size()};
        sockaddr_nl sender{};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t length = ::recvmsg(mSocket, &message, 0);
        if (length <= 0) {
            return;
        }
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        const bool fromRoot = header != nullptr && header->cmsg_level == SOL_SOCKET &&
                              header->cmsg_type == SCM_CREDENTIALS &&
                              reinterpret_cast<const ucred*>(CMSG_DATA(header))->uid == 0;
        if ((message.msg_flags & MSG_TRUNC) != 0 || !fromRoot) {
            continue;
        }
        const std::string devicePath = GraphicsDevicePath(buffer.data(), static_cast<size_t>(length));
        if (!devicePath.empty()) {
            mCallback(devicePath);
        }
    }
}

}  // namespace Util

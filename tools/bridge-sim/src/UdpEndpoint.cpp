#include "UdpEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

#include "NetAddress.h"

namespace bridgesim {

UdpEndpoint::UdpEndpoint(StreamReceiver& receiver) : receiver_(receiver) {}

UdpEndpoint::~UdpEndpoint() {
    stop();
    if (socket_ >= 0)
        ::close(socket_);
    for (int fd : mWake) {
        if (fd >= 0)
            ::close(fd);
    }
}

int UdpEndpoint::bind(const std::string& host, int port) {
    socket_ = NetAddress::bindUdp(host, port);
    if (socket_ < 0 || ::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    return NetAddress::localPort(socket_);
}

void UdpEndpoint::start() {
    mThread = std::thread([this] { loop(); });
}

void UdpEndpoint::stop() {
    if (!mThread.joinable())
        return;
    const char byte = 0;
    [[maybe_unused]] auto written = ::write(mWake[1], &byte, 1);
    mThread.join();
}

void UdpEndpoint::loop() {
    std::vector<char> buffer(65536);
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        sockaddr_storage peer{};
        socklen_t length = sizeof(peer);
        const ssize_t size = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&peer), &length);
        if (size >= 0)
            receiver_.receive("udp", NetAddress::text(peer), "", std::string(buffer.data(), static_cast<size_t>(size)));
    }
}

}  // namespace bridgesim

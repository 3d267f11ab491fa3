#include "qirsdk/ipscan/BridgeDiscoveryIpscanPreCheck.h"

#include "support/log/Log.h"
#include "support/network/CMethodDelegate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace qirsdk {

namespace {

using Clock = std::chrono::steady_clock;
using SocketOwner = std::unique_ptr<AsyncSocket, std::function<void(AsyncSocket*)>>;

std::mutex instance_mutex;
std::shared_ptr<BridgeDiscoveryIpscanPreCheck> shared_instance;

SocketOwner own(AsyncSocket* record) {
    return SocketOwner(record, [](AsyncSocket* closing) {
        if (closing->fd >= 0) {
            support::c_close(closing->fd);
        }
        delete closing;
    });
}

AsyncSocket::State start_connect(int fd, const std::string& ip) {
    if (support::c_set_nonblocking(fd) == -1) {
        return AsyncSocket::State::Error;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(BridgeDiscoveryIpscanPreCheck::port);
    if (support::c_inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        return AsyncSocket::State::Error;
    }
    if (support::c_connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        return AsyncSocket::State::Connected;
    }
    return support::c_errno() == EINPROGRESS ? AsyncSocket::State::Connecting : AsyncSocket::State::Error;
}

// One wait over every open socket. `poll` has no limit on descriptor numbers, unlike the fixed
// descriptor sets of `select`. A refused connection reports readable (or an error), a completed
// one writable only.
void poll_sockets(std::vector<SocketOwner>& sockets) {
    std::vector<pollfd> watched;
    watched.reserve(sockets.size());
    for (const auto& socket : sockets) {
        watched.push_back(pollfd{socket->fd, POLLIN | POLLOUT, 0});
    }
    const int ready = support::c_poll(watched.data(), watched.size(),
                                      static_cast<int>(BridgeDiscoveryIpscanPreCheck::cycle_time.count()));
    const auto now = Clock::now();
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        auto& socket = *sockets[i];
        const short events = ready > 0 ? watched[i].revents : 0;
        if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0 || (events & POLLIN) != 0) {
            socket.state = AsyncSocket::State::Failed;
        } else if ((events & POLLOUT) != 0) {
            socket.state = AsyncSocket::State::Connected;
        } else if (socket.deadline < now) {
            // Applied even when the wait failed, so a failing wait cannot keep a socket forever.
            socket.state = AsyncSocket::State::Failed;
        }
    }
}

}  // namespace

std::vector<std::string> BridgeDiscoveryIpscanPreCheck::filter_reachable_ips(std::vector<std::string> ips,
                                                                             const std::atomic<bool>& stop_requested) {
    std::vector<std::string> reachable;
    std::vector<SocketOwner> sockets;
    // An address waits for a socket at most one attempt's time; then it counts as unreachable.
    auto last_start = Clock::now();
    while (!stop_requested.load() && (!ips.empty() || !sockets.empty())) {
        while (!ips.empty() && sockets.size() < max_open_sockets) {
            const int fd = support::c_socket(AF_INET, SOCK_STREAM, 0);
            if (fd == -1) {
                break;
            }
            const std::string ip = ips.back();
            ips.pop_back();
            last_start = Clock::now();
            auto record = own(new AsyncSocket{fd, ip, AsyncSocket::State::Connecting, last_start + attempt_time});
            record->state = start_connect(fd, ip);
            if (record->state == AsyncSocket::State::Error) {
                support::log::Log::instance << support::log::Component::Core << support::log::Level::Error
                                            << "BridgeDiscoveryIpscan: socket error, skipping " << ip
                                            << support::log::endl;
                continue;
            }
            sockets.push_back(std::move(record));
        }
        if (sockets.empty() && !ips.empty() && Clock::now() - last_start > attempt_time) {
            break;  // no socket could be made for a whole attempt's time
        }
        poll_sockets(sockets);
        for (const auto& socket : sockets) {
            if (socket->state == AsyncSocket::State::Connected) {
                reachable.push_back(socket->ip);
            }
        }
        sockets.erase(
            std::remove_if(sockets.begin(), sockets.end(),
                           [](const SocketOwner& socket) { return socket->state != AsyncSocket::State::Connecting; }),
            sockets.end());
    }
    return reachable;
}

std::shared_ptr<BridgeDiscoveryIpscanPreCheck> BridgeDiscoveryIpscanPreCheck::instance() {
    std::lock_guard<std::mutex> lock(instance_mutex);
    if (!shared_instance) {
        shared_instance = std::make_shared<BridgeDiscoveryIpscanPreCheck>();
    }
    return shared_instance;
}

void BridgeDiscoveryIpscanPreCheck::set_instance(const std::shared_ptr<BridgeDiscoveryIpscanPreCheck>& replacement) {
    std::lock_guard<std::mutex> lock(instance_mutex);
    shared_instance = replacement;
}

}  // namespace qirsdk

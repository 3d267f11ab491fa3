#include "qirsdk/multicast/DatagramSocket.h"

#include "support/network/CMethodDelegate.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace qirsdk {

namespace {

constexpr std::chrono::milliseconds wait_slice(100);

sockaddr_in make_address(const in_addr& ip, unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr = ip;
    return address;
}

}  // namespace

DatagramSocket::~DatagramSocket() {
    if (descriptor >= 0) {
        support::c_close(descriptor);
    }
}

bool DatagramSocket::parse_ipv4(const std::string& text, in_addr& address) {
    return support::c_inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string DatagramSocket::address_text(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {0};
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) == nullptr) {
        return {};
    }
    return text;
}

bool DatagramSocket::open(const std::string& local_ip, unsigned port, bool reuse) {
    in_addr local{};
    if (descriptor >= 0 || port > 65535 || !parse_ipv4(local_ip, local)) {
        return false;
    }
    descriptor = support::c_socket(AF_INET, SOCK_DGRAM, 0);
    if (descriptor < 0) {
        return false;
    }
    if (reuse) {
        const int on = 1;
        support::c_setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        support::c_setsockopt(descriptor, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    }
    // Only the groups this socket joined, not those of every socket on the host.
    const int off = 0;
    support::c_setsockopt(descriptor, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof(off));
    const sockaddr_in address = make_address(local, port);
    if (support::c_bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        support::c_set_nonblocking(descriptor) != 0) {
        support::c_close(descriptor);
        descriptor = -1;
        return false;
    }
    return true;
}

bool DatagramSocket::join_group(const std::string& group, const std::string& interface_ip) {
    ip_mreq membership{};
    if (descriptor < 0 || !parse_ipv4(group, membership.imr_multiaddr) ||
        !parse_ipv4(interface_ip, membership.imr_interface)) {
        return false;
    }
    return support::c_setsockopt(descriptor, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) == 0 &&
           set_multicast_interface(interface_ip);
}

bool DatagramSocket::set_multicast_interface(const std::string& interface_ip) {
    in_addr address{};
    if (descriptor < 0 || !parse_ipv4(interface_ip, address)) {
        return false;
    }
    return support::c_setsockopt(descriptor, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof(address)) == 0;
}

void DatagramSocket::set_multicast_ttl(int ttl) {
    if (descriptor >= 0) {
        const unsigned char value = static_cast<unsigned char>(std::clamp(ttl, 1, 255));
        support::c_setsockopt(descriptor, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof(value));
    }
}

long DatagramSocket::send_to(const std::string& data, const std::string& ip, unsigned port) {
    in_addr destination{};
    if (!is_open() || port == 0 || port > 65535 || !parse_ipv4(ip, destination)) {
        return -1;
    }
    const sockaddr_in address = make_address(destination, port);
    return support::c_sendto(descriptor, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                             sizeof(address));
}

DatagramSocket::ReceiveStatus DatagramSocket::receive(Datagram& datagram, std::size_t limit,
                                                      std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<char> buffer(limit + 1);
    for (;;) {
        if (!is_open()) {
            return ReceiveStatus::closed;
        }
        const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                     deadline - std::chrono::steady_clock::now()));
        pollfd watched{descriptor, POLLIN, 0};
        const int ready = support::c_poll(&watched, 1, static_cast<int>(std::min(left, wait_slice).count()));
        if (ready < 0 && support::c_errno() != EINTR) {
            return ReceiveStatus::failed;
        }
        if (!is_open()) {
            return ReceiveStatus::closed;
        }
        if (ready <= 0) {
            if (left.count() == 0) {
                return ReceiveStatus::timed_out;
            }
            continue;
        }
        socklen_t length = sizeof(datagram.sender);
        // MSG_TRUNC reports the datagram's full length, so an oversize one is noticed.
        const ssize_t size = ::recvfrom(descriptor, buffer.data(), buffer.size(), MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&datagram.sender), &length);
        if (size < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    return ReceiveStatus::timed_out;
                }
                continue;
            }
            return ReceiveStatus::failed;
        }
        const auto kept = std::min(static_cast<std::size_t>(size), limit);
        datagram.data.assign(buffer.data(), kept);
        datagram.truncated = static_cast<std::size_t>(size) > limit;
        return ReceiveStatus::received;
    }
}

int DatagramSocket::local_port() const {
    if (descriptor < 0) {
        return 0;
    }
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

}  // namespace qirsdk

#include "TcpRelay.h"

#include "AcceptLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace corvane::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecordHeader = 5;

int connect_to_target(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

bool pass_on(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool pass_on(int fd, const std::string& bytes) {
    return pass_on(fd, bytes.data(), bytes.size());
}

// The length of the first TLS record in `bytes`, header included; 0 while it is not all there.
std::size_t first_tls_record_length(const std::string& bytes) {
    if (bytes.size() < kRecordHeader) {
        return 0;
    }
    const std::size_t length = kRecordHeader + (static_cast<std::size_t>(static_cast<unsigned char>(bytes[3])) << 8) +
                               static_cast<unsigned char>(bytes[4]);
    return bytes.size() >= length ? length : 0;
}

}  // namespace

TcpRelay::TcpRelay(std::string target_host, int target_port, Options options)
    : _target_host(std::move(target_host)), _target_port(target_port), _options(std::move(options)) {
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(_options.port));
    socklen_t length = sizeof(address);
    const int reuse = 1;
    ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    if (::inet_pton(AF_INET, _options.host.c_str(), &address.sin_addr) == 1 &&
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(_listener, 16) == 0 && ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        ::pipe2(_wake, O_CLOEXEC) == 0) {
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
}

TcpRelay::~TcpRelay() {
    if (_thread.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(_wake[1], &byte, 1);
        _thread.join();
    }
    for (auto& relay : _relays) {
        relay.join();
    }
    for (const int fd : {_listener, _wake[0], _wake[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string TcpRelay::address() const {
    return _options.host + ":" + std::to_string(_port);
}

Clock::time_point TcpRelay::last_release() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _last_release;
}

void TcpRelay::note_release() {
    std::lock_guard<std::mutex> lock(_mutex);
    _last_release = Clock::now();
}

// The wake pipe is never read: once written it stays readable for every relay thread too.
void TcpRelay::serve() {
    accept_until_woken(_listener, _wake[0], [this](int client) {
        ++_connections;
        _relays.emplace_back([this, client] { relay(client); });
    });
}

void TcpRelay::relay(int client) {
    const int server = connect_to_target(_target_host, _target_port);
    bool first_passed = _options.hold_after_first_record.count() == 0;
    std::string first;  // the server's bytes until its first record is whole
    std::string held;
    Clock::time_point release_at{};
    char buffer[16384];
    while (server >= 0) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(release_at - Clock::now()).count();
        pollfd entries[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(entries, 3, held.empty() ? -1 : static_cast<int>(std::max<long long>(wait, 0))) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (entries[2].revents != 0) {
            break;
        }
        const auto now = Clock::now();
        if (!held.empty() && now >= release_at) {
            pass_on(client, held);
            held.clear();
            note_release();
        }
        if (entries[0].revents != 0) {
            const ssize_t count = ::recv(client, buffer, sizeof(buffer), 0);
            if (count <= 0 || !pass_on(server, buffer, static_cast<std::size_t>(count))) {
                break;
            }
        }
        if (entries[1].revents != 0) {
            const ssize_t count = ::recv(server, buffer, sizeof(buffer), 0);
            if (count <= 0) {
                break;
            }
            if (!first_passed) {
                first.append(buffer, static_cast<std::size_t>(count));
                if (const std::size_t length = first_tls_record_length(first)) {
                    pass_on(client, first.data(), length);
                    held = first.substr(length);
                    first_passed = true;
                    release_at = now + _options.hold_after_first_record;
                }
            } else if (held.empty() && now >= release_at) {
                pass_on(client, buffer, static_cast<std::size_t>(count));
            } else {
                held.append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    if (server >= 0) {
        ::close(server);
    }
    ::close(client);
}

}  // namespace corvane::test

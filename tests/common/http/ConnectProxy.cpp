#include "ConnectProxy.h"

#include "AcceptLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace corvane::test {

namespace {

int connect_loopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string read_head(int fd) {
    std::string head;
    char byte = 0;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
        if (::recv(fd, &byte, 1, 0) != 1) {
            return {};
        }
        head += byte;
    }
    return head;
}

bool relay(int from, int to) {
    char buffer[16384];
    ssize_t count = ::recv(from, buffer, sizeof(buffer), 0);
    if (count <= 0) {
        return false;
    }
    ssize_t sent = 0;
    while (sent < count) {
        ssize_t written = ::send(to, buffer + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        sent += written;
    }
    return true;
}

}  // namespace

ConnectProxy::ConnectProxy() {
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listener, 16) != 0 || ::pipe2(_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("ConnectProxy: cannot listen on 127.0.0.1");
    }
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
}

ConnectProxy::~ConnectProxy() {
    char byte = 0;
    [[maybe_unused]] auto written = ::write(_wake[1], &byte, 1);
    _thread.join();
    for (auto& tunnel : _tunnels) {
        tunnel.join();
    }
    ::close(_listener);
    ::close(_wake[0]);
    ::close(_wake[1]);
}

std::vector<std::string> ConnectProxy::targets() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _targets;
}

void ConnectProxy::serve() {
    accept_until_woken(_listener, _wake[0], [this](int client) {
        std::lock_guard<std::mutex> lock(_mutex);
        _tunnels.emplace_back([this, client] { tunnel(client); });
    });
}

void ConnectProxy::tunnel(int client) {
    const std::string head = read_head(client);
    const std::string prefix = "CONNECT 127.0.0.1:";
    int server = -1;
    if (head.compare(0, prefix.size(), prefix) == 0) {
        const std::string target = head.substr(8, head.find(' ', 8) - 8);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _targets.push_back(target);
        }
        server = connect_loopback(std::stoi(target.substr(target.find(':') + 1)));
    }
    if (server < 0) {
        const std::string refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
        ::send(client, refusal.data(), refusal.size(), MSG_NOSIGNAL);
        ::close(client);
        return;
    }
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    ::send(client, established.data(), established.size(), MSG_NOSIGNAL);
    for (;;) {
        pollfd entries[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(entries, 3, -1) < 0 || entries[2].revents != 0) {
            break;
        }
        if (entries[0].revents != 0 && !relay(client, server)) {
            break;
        }
        if (entries[1].revents != 0 && !relay(server, client)) {
            break;
        }
    }
    ::close(server);
    ::close(client);
}

}  // namespace corvane::test

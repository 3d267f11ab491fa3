#include "RawTcpPeer.h"

#include "AcceptLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace corvane::test {

namespace {

int bind_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("RawTcpPeer: socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        throw std::runtime_error("RawTcpPeer: bind failed");
    }
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Reads until the end of the request head (or the peer closes / a second passes).
void read_request_head(int connection) {
    std::string received;
    char buffer[4096];
    while (received.find("\r\n\r\n") == std::string::npos) {
        pollfd entry{connection, POLLIN, 0};
        if (::poll(&entry, 1, 1000) <= 0) {
            return;
        }
        ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
        if (count <= 0) {
            return;
        }
        received.append(buffer, static_cast<size_t>(count));
    }
}

void reset(int connection) {
    linger option{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
    ::close(connection);
}

void send_all(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t count = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            return;
        }
        sent += static_cast<size_t>(count);
    }
}

}  // namespace

RawTcpPeer::RawTcpPeer(Mode mode) : _mode(mode) {
    _listener = bind_loopback(_port);
    ::listen(_listener, 64);
    if (::pipe2(_wake, O_CLOEXEC) != 0) {
        ::close(_listener);
        throw std::runtime_error("RawTcpPeer: pipe failed");
    }
    _thread = std::thread([this] { serve(); });
}

RawTcpPeer::~RawTcpPeer() {
    char byte = 0;
    [[maybe_unused]] auto written = ::write(_wake[1], &byte, 1);
    _thread.join();
    ::close(_listener);
    ::close(_wake[0]);
    ::close(_wake[1]);
}

std::string RawTcpPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

void RawTcpPeer::serve() {
    accept_until_woken(_listener, _wake[0], [this](int connection) {
        ++_connections;
        handle(connection);
    });
}

void RawTcpPeer::handle(int connection) {
    read_request_head(connection);
    switch (_mode) {
    case Mode::CloseWithoutReply:
        ::close(connection);
        return;
    case Mode::Reset:
        reset(connection);
        return;
    case Mode::ResetMidBody:
        send_all(connection, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
        reset(connection);
        return;
    }
}

int unused_loopback_port() {
    int port = 0;
    int fd = bind_loopback(port);
    ::close(fd);
    return port;
}

}  // namespace corvane::test

#include "LoopbackHttpResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace corvane::test {

namespace {

const std::string ok_reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
const std::string ok_reply_closing =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

int listen_on_loopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        throw std::runtime_error("LoopbackHttpResponder: socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("LoopbackHttpResponder: cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The value of a header in a request head (case-insensitive name); empty when absent.
std::string header_value(const std::string& head, const char* name) {
    const size_t name_length = std::char_traits<char>::length(name);
    size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const size_t start = line + 2;
        const size_t end = head.find("\r\n", start);
        const size_t stop = end == std::string::npos ? head.size() : end;
        if (stop - start > name_length && head[start + name_length] == ':' &&
            ::strncasecmp(head.c_str() + start, name, name_length) == 0) {
            const size_t value = head.find_first_not_of(" \t", start + name_length + 1);
            return value == std::string::npos || value >= stop ? std::string() : head.substr(value, stop - value);
        }
        line = end;
    }
    return {};
}

}  // namespace

LoopbackHttpResponder::LoopbackHttpResponder() {
    _listener = listen_on_loopback(_port);
    if (::pipe2(_wake, O_CLOEXEC) != 0) {
        ::close(_listener);
        throw std::runtime_error("LoopbackHttpResponder: pipe failed");
    }
    _thread = std::thread([this] { serve(); });
}

LoopbackHttpResponder::~LoopbackHttpResponder() {
    const char byte = 0;
    while (::write(_wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    _thread.join();
    for (const auto& entry : _connections) {
        ::close(entry.first);
    }
    ::close(_listener);
    ::close(_wake[0]);
    ::close(_wake[1]);
}

std::string LoopbackHttpResponder::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

int LoopbackHttpResponder::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

int LoopbackHttpResponder::connections() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _accepted;
}

bool LoopbackHttpResponder::wait_for_requests(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return _requests >= count; });
}

void LoopbackHttpResponder::serve() {
    std::vector<pollfd> entries;
    for (;;) {
        entries.clear();
        entries.push_back({_wake[0], POLLIN, 0});
        entries.push_back({_listener, POLLIN, 0});
        for (const auto& [fd, connection] : _connections) {
            entries.push_back({fd, static_cast<short>(connection.output.empty() ? POLLIN : POLLIN | POLLOUT), 0});
        }
        if (::poll(entries.data(), entries.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (entries[0].revents != 0) {
            return;
        }
        if (entries[1].revents != 0) {
            accept_all();
        }
        for (size_t i = 2; i < entries.size(); ++i) {
            if (entries[i].revents == 0) {
                continue;
            }
            const int fd = entries[i].fd;
            Connection& connection = _connections[fd];
            bool keep = true;
            if (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                keep = read_from(fd, connection);
            }
            if (keep && !connection.output.empty()) {
                keep = write_to(fd, connection);
            }
            if (!keep) {
                ::close(fd);
                _connections.erase(fd);
            }
        }
    }
}

void LoopbackHttpResponder::accept_all() {
    for (;;) {
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        _connections.emplace(fd, Connection{});
        std::lock_guard<std::mutex> lock(_mutex);
        ++_accepted;
    }
}

bool LoopbackHttpResponder::read_from(int fd, Connection& connection) {
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
        if (count == 0) {
            return false;
        }
        if (count < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        connection.input.append(buffer, static_cast<size_t>(count));
        handle_requests(connection);
    }
}

bool LoopbackHttpResponder::write_to(int fd, Connection& connection) {
    while (!connection.output.empty()) {
        const ssize_t count = ::send(fd, connection.output.data(), connection.output.size(), MSG_NOSIGNAL);
        if (count < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        connection.output.erase(0, static_cast<size_t>(count));
    }
    return !connection.close_after_output;
}

void LoopbackHttpResponder::handle_requests(Connection& connection) {
    for (;;) {
        const size_t skipped = std::min(connection.body_to_skip, connection.input.size());
        connection.input.erase(0, skipped);
        connection.body_to_skip -= skipped;
        const size_t head_end = connection.input.find("\r\n\r\n");
        if (connection.body_to_skip > 0 || head_end == std::string::npos) {
            return;
        }
        const std::string head = connection.input.substr(0, head_end + 2);
        connection.input.erase(0, head_end + 4);
        connection.body_to_skip = std::strtoul(header_value(head, "Content-Length").c_str(), nullptr, 10);
        count_request();

        const size_t path_start = head.find(' ') + 1;
        if (head.compare(path_start, 5, "/hold") == 0) {
            // Held: nothing more is read or answered on this connection.
            connection.input.clear();
            connection.body_to_skip = static_cast<size_t>(-1);
            return;
        }
        const size_t line_end = head.find("\r\n");
        const std::string version = line_end >= 8 ? head.substr(line_end - 8, 8) : std::string();
        const std::string connection_header = header_value(head, "Connection");
        const bool close = ::strcasecmp(connection_header.c_str(), "close") == 0 ||
                           (version == "HTTP/1.0" && ::strcasecmp(connection_header.c_str(), "keep-alive") != 0);
        connection.output += close ? ok_reply_closing : ok_reply;
        connection.close_after_output = connection.close_after_output || close;
    }
}

void LoopbackHttpResponder::count_request() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_requests;
    }
    _changed.notify_all();
}

}  // namespace corvane::test

#pragma once

// Helpers for the socket and interface tests: a table of socket calls that records what it is
// asked, a loopback peer made with plain system calls, and a capture of the SDK log's sink.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/log/Log.h"
#include "support/network/CMethodDelegate.h"
#include "support/network/CMethodDelegateDefault.h"

namespace support::testing {

struct RecordedCall {
    std::string name;
    int descriptor;  // the first argument of calls that take a descriptor, else -1
};

// Passes every call on to the operating system and keeps the name and descriptor of each.
// `on_socket` may replace how descriptors are made; `on_poll` runs at the start of each poll.
class RecordingCMethodDelegate : public CMethodDelegateDefault {
public:
    std::function<int(int, int, int)> on_socket;
    std::function<void()> on_poll;

    std::vector<RecordedCall> calls() const {
        std::lock_guard<std::mutex> lock(mutex);
        return recorded;
    }

    std::vector<int> descriptors_of(const std::string& name) const {
        std::vector<int> result;
        for (const RecordedCall& call : calls()) {
            if (call.name == name) {
                result.push_back(call.descriptor);
            }
        }
        return result;
    }

    int socket(int domain, int type, int protocol) override {
        const int descriptor =
            on_socket ? on_socket(domain, type, protocol) : CMethodDelegateDefault::socket(domain, type, protocol);
        record("socket", descriptor);
        return descriptor;
    }
    int bind(int d, const sockaddr* a, socklen_t l) override {
        record("bind", d);
        return CMethodDelegateDefault::bind(d, a, l);
    }
    int close(int d) override {
        record("close", d);
        return CMethodDelegateDefault::close(d);
    }
    int connect(int d, const sockaddr* a, socklen_t l) override {
        record("connect", d);
        return CMethodDelegateDefault::connect(d, a, l);
    }
    int select(int c, fd_set* r, fd_set* w, fd_set* e, timeval* t) override {
        record("select", -1);
        return CMethodDelegateDefault::select(c, r, w, e, t);
    }
    ssize_t sendto(int d, const void* p, size_t n, int f, const sockaddr* a, socklen_t l) override {
        record("sendto", d);
        return CMethodDelegateDefault::sendto(d, p, n, f, a, l);
    }
    ssize_t send(int d, const void* p, size_t n, int f) override {
        record("send", d);
        return CMethodDelegateDefault::send(d, p, n, f);
    }
    ssize_t recv(int d, void* p, size_t n, int f) override {
        record("recv", d);
        return CMethodDelegateDefault::recv(d, p, n, f);
    }
    int getsockopt(int d, int level, int name, void* v, socklen_t* l) override {
        record("getsockopt", d);
        return CMethodDelegateDefault::getsockopt(d, level, name, v, l);
    }
    int setsockopt(int d, int level, int name, const void* v, socklen_t l) override {
        record("setsockopt", d);
        return CMethodDelegateDefault::setsockopt(d, level, name, v, l);
    }
    int set_nonblocking(int d) override {
        record("set_nonblocking", d);
        return CMethodDelegateDefault::set_nonblocking(d);
    }
    int inet_pton(int family, const char* text, void* out) override {
        record("inet_pton", -1);
        return CMethodDelegateDefault::inet_pton(family, text, out);
    }
    int poll(pollfd* fds, nfds_t count, int timeout_ms) override {
        record("poll", count > 0 ? fds[0].fd : -1);
        if (on_poll) {
            on_poll();
        }
        return CMethodDelegateDefault::poll(fds, count, timeout_ms);
    }

private:
    void record(const char* name, int descriptor) {
        const int saved = errno;
        {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.push_back({name, descriptor});
        }
        errno = saved;
    }

    mutable std::mutex mutex;
    std::vector<RecordedCall> recorded;
};

// Installs a table for the life of the object and puts the system's calls back afterwards.
class ScopedCMethodDelegate {
public:
    explicit ScopedCMethodDelegate(std::shared_ptr<CMethodDelegate> table) {
        set_c_method_delegate(std::move(table));
    }
    ~ScopedCMethodDelegate() { set_c_method_delegate(nullptr); }
    ScopedCMethodDelegate(const ScopedCMethodDelegate&) = delete;
    ScopedCMethodDelegate& operator=(const ScopedCMethodDelegate&) = delete;
};

// A datagram socket on 127.0.0.1 made with plain system calls: the other end of the tests.
class LoopbackPeer {
public:
    LoopbackPeer() : descriptor(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof(address);
        if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("loopback peer could not be set up");
        }
        bound_port = ntohs(address.sin_port);
    }
    ~LoopbackPeer() { ::close(descriptor); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const { return bound_port; }

    // One datagram, or nothing within the time-out; remembers who sent it.
    std::optional<std::string> receive(int timeout_ms = 5000) {
        pollfd wait{descriptor, POLLIN, 0};
        if (::poll(&wait, 1, timeout_ms) != 1) {
            return std::nullopt;
        }
        std::string buffer(70000, '\0');
        socklen_t size = sizeof(last_sender);
        const ssize_t count = ::recvfrom(descriptor, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&last_sender), &size);
        if (count < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<size_t>(count));
        return buffer;
    }

    // Sends to whoever sent the last datagram received.
    bool reply(const std::string& data) {
        return ::sendto(descriptor, data.data(), data.size(), 0,
                        reinterpret_cast<const sockaddr*>(&last_sender), sizeof(last_sender)) ==
               static_cast<ssize_t>(data.size());
    }

    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

private:
    int descriptor;
    std::uint16_t bound_port = 0;
    sockaddr_in last_sender{};
};

// Keeps every message that reaches the SDK log's sink while the object lives.
class LogCapture {
public:
    LogCapture() {
        log::Log::instance.set_sink([this](const std::string& message, log::LogLevel level) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back({message, level});
        });
    }
    ~LogCapture() { log::Log::instance.set_sink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& message, log::LogLevel level = log::LogLevel::Debug) const {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& line : lines) {
            if (line.first == message && line.second == level) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> result;
        for (const auto& line : lines) {
            result.push_back(line.first);
        }
        return result;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, log::LogLevel>> lines;
};

}  // namespace support::testing

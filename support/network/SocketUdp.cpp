#include "support/network/SocketUdp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>
#include <utility>

#include "support/log/Log.h"
#include "support/network/CMethodDelegate.h"
#include "support/network/SocketInitializer.h"
#include "support/threads/Thread.h"

namespace support {

namespace {

constexpr int receive_pass_ms = 100;

void log_debug(const std::string& text) {
    log::Log::instance << log::Component::Network << log::Level::Debug << text << log::endl;
}

std::string failure_text(const char* call) {
    return std::string("socket failure, ") + call + " failed with code:" + to_string(c_errno());
}

// Fills an IPv4 socket address; false when the text is not an IPv4 address.
bool make_address(const SocketAddress& address, sockaddr_in& out) {
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(address.get_port() & 0xFFFFu));
    return c_inet_pton(AF_INET, address.get_ip().c_str(), &out.sin_addr) == 1;
}

// Joins a finished worker outside every lock. A worker that starts its own successor from its
// callback cannot join itself; support::Thread then lets it run out on its own.
void join_worker(std::unique_ptr<Thread> worker) {
    if (worker) {
        worker->join();
    }
}

}  // namespace

struct SocketUdp::State {
    std::atomic<bool> open{false};
    std::atomic<bool> bound{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> sending{false};
    std::unique_ptr<Thread> send_worker;
    std::atomic<bool> receiving{false};
    std::unique_ptr<Thread> receive_worker;
    int descriptor = 0;
    // Guards the descriptor against `close` while bind, options, groups and the workers use it,
    // and the two worker slots. Never held across a wait for data.
    std::mutex mutex;
    sockaddr_in local{};
};

SocketUdp::SocketUdp() : SocketUdp(SocketAddress("0.0.0.0", 0)) {}

SocketUdp::SocketUdp(const SocketAddress& local_address) : Socket(local_address), state(std::make_unique<State>()) {
    SocketInitializer::Init();
    if (!make_address(local_address, state->local)) {
        state->descriptor = -1;
        return;
    }
    state->descriptor = c_socket(AF_INET, SOCK_DGRAM, 0);
    state->open = state->descriptor != -1;
}

SocketUdp::~SocketUdp() {
    SocketUdp::close();
}

int SocketUdp::bind() {
    if (!state->open || state->bound) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->open || state->bound) {
        return 0;
    }
    const int result =
        c_bind(state->descriptor, reinterpret_cast<const sockaddr*>(&state->local), sizeof(state->local));
    if (result != -1) {
        state->bound = true;
    }
    return result;
}

int SocketUdp::connect(const SocketAddress& remote) {
    if (!state->open) {
        return -1;
    }
    if (state->connected) {
        return 0;
    }
    sockaddr_in peer{};
    if (!make_address(remote, peer)) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->open) {
        return -1;
    }
    const int result = c_connect(state->descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
    state->connected = result >= 0;
    return state->connected ? 0 : -1;
}

void SocketUdp::close() {
    std::unique_ptr<Thread> send_worker;
    std::unique_ptr<Thread> receive_worker;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->open.exchange(false)) {
            state->bound = false;
            c_close(state->descriptor);
        }
        send_worker = std::move(state->send_worker);
        receive_worker = std::move(state->receive_worker);
    }
    join_worker(std::move(send_worker));
    join_worker(std::move(receive_worker));
}

bool SocketUdp::is_open() const {
    return state->open;
}

bool SocketUdp::is_bound() const {
    return state->bound;
}

int SocketUdp::async_send_connected(const std::string&, SocketCallback) {
    return -1;
}

int SocketUdp::async_send(const std::string& data, const SocketAddress& destination, SocketCallback callback) {
    bool idle = false;
    if (!state->open || !state->sending.compare_exchange_strong(idle, true)) {
        return -1;
    }
    std::unique_ptr<Thread> previous;
    try {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->open) {  // closed meanwhile: `close` has already collected the workers
            state->sending = false;
            return -1;
        }
        previous = std::move(state->send_worker);
        state->send_worker = std::make_unique<Thread>(
            [this, data, destination, callback = std::move(callback)] { run_send(data, destination, callback); });
    } catch (const std::system_error&) {
        state->sending = false;
        join_worker(std::move(previous));
        return -1;
    }
    join_worker(std::move(previous));
    return 0;
}

void SocketUdp::run_send(const std::string& data, const SocketAddress& destination, const SocketCallback& callback) {
    SocketError result(std::string(), SocketError::success);
    size_t left = data.size();
    sockaddr_in to{};
    if (!make_address(destination, to)) {
        result = SocketError(failure_text("INET_PTON()"), SocketError::failure);
    } else {
        const char* position = data.c_str();
        while (left > 0) {
            sched_yield();
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->open) {
                result = SocketError("socket closed", SocketError::closed);
                log_debug("SocketUdp: socket closed");
                break;
            }
            const ssize_t sent =
                c_sendto(state->descriptor, position, left, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
            if (sent < 1) {
                result = SocketError(failure_text("sendto()"), SocketError::failure);
                log_debug("SocketUdp: sending data failed , msg: " + result.get_message());
                break;
            }
            const std::string chunk(position);  // the unsent rest, up to its first zero byte
            left -= static_cast<size_t>(sent);
            position += sent;
            log_debug("SocketUdp: sent data chunk: " + chunk + ", bytes sent: " + to_string(sent) +
                      ", bytes left: " + to_string(left));
        }
    }
    if (callback) {
        callback(result, static_cast<unsigned int>(data.size() - left));
    }
    state->sending = false;
}

ssize_t SocketUdp::send(const char* data, size_t length) {
    if (!state->open || !state->connected) {
        return -1;
    }
    const ssize_t sent = c_send(state->descriptor, data, length, 0);
    return sent >= 0 ? sent : -1;
}

int SocketUdp::async_receive(std::string& output, size_t length, SocketCallback callback) {
    bool idle = false;
    if (!state->open || !state->receiving.compare_exchange_strong(idle, true)) {
        return -1;
    }
    std::unique_ptr<Thread> previous;
    try {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->open) {  // closed meanwhile: `close` has already collected the workers
            state->receiving = false;
            return -1;
        }
        previous = std::move(state->receive_worker);
        state->receive_worker = std::make_unique<Thread>(
            [this, &output, length, callback = std::move(callback)] { run_receive(output, length, callback); });
    } catch (const std::system_error&) {
        state->receiving = false;
        join_worker(std::move(previous));
        return -1;
    }
    join_worker(std::move(previous));
    return 0;
}

void SocketUdp::run_receive(std::string& output, size_t length, const SocketCallback& callback) {
    SocketError result(std::string(), SocketError::success);
    unsigned int received = 0;
    if (length == 0) {
        result = SocketError("buffer length is 0", SocketError::failure);
        log_debug("SocketUdp: buffer length is 0");
    } else {
        // Sized to the request, so no datagram can write past it.
        std::string buffer(std::min(length, max_datagram_size), '\0');
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (!state->open) {
                    result = SocketError("socket closed", SocketError::closed);
                    log_debug("SocketUdp: socket closed");
                    break;
                }
            }
            // The wait runs without the socket's mutex: a send on this socket is not held up.
            pollfd wait{state->descriptor, POLLIN, 0};
            const int ready = c_poll(&wait, 1, receive_pass_ms);
            if (ready == 0 || (ready < 0 && c_errno() == EINTR)) {
                continue;
            }
            if (ready < 0) {
                result = SocketError(failure_text("select()"), SocketError::failure);
                log_debug("SocketUdp: receiving data failed , msg: " + result.get_message());
                break;
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->open) {
                result = SocketError("socket closed", SocketError::closed);
                log_debug("SocketUdp: socket closed");
                break;
            }
            // Another reader (a synchronous receive) may have taken the datagram: never block here.
            const ssize_t count = c_recv(state->descriptor, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (count < 0) {
                const int error = c_errno();
                if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
                    continue;
                }
                result =
                    SocketError("socket failure, recv() failed with code:" + to_string(error), SocketError::failure);
                log_debug("SocketUdp: receiving data failed , msg: " + result.get_message());
            } else if (count > 0) {
                output.assign(buffer.data(), static_cast<size_t>(count));
                received = static_cast<unsigned int>(count);
                log_debug("SocketUdp: received data: " + output);
            }
            break;
        }
    }
    state->receiving = false;
    if (callback) {
        callback(result, received);
    }
}

int SocketUdp::async_receive_from(std::string&, size_t, SocketAddress&, SocketCallback) {
    return -1;
}

ssize_t SocketUdp::receive(char* buffer, size_t length, unsigned timeout_ms) {
    if (!state->open) {
        log_debug("SocketUdp: socket not open");
        return -1;
    }
    if (!state->connected) {
        log_debug("SocketUdp: socket not connected");
        return -1;
    }
    if (length == 0) {
        log_debug("SocketUdp: buffer length is 0");
        return -1;
    }
    const int timeout = timeout_ms == 0 ? -1 : static_cast<int>(std::min<unsigned>(timeout_ms, INT_MAX));
    pollfd wait{state->descriptor, POLLIN, 0};
    const int ready = c_poll(&wait, 1, timeout);
    if (ready == 0) {
        log_debug("SocketUdp: socket timed out");
        return -3;
    }
    if (ready < 0) {
        const int error = c_errno();
        if (error == EINTR) {
            log_debug("SocketUdp: socket busy");
            return -4;
        }
        log_debug("SocketUdp: receiving data failed , msg: socket failure, select() failed with code:" +
                  to_string(error));
        return -1;
    }
    const ssize_t count = c_recv(state->descriptor, buffer, length, 0);
    if (count < 0) {
        log_debug("SocketUdp: receiving data failed , msg: " + failure_text("recv()"));
        return -1;
    }
    if (count > 0) {
        log_debug("SocketUdp: received data: " + std::string(buffer, static_cast<size_t>(count)));
    }
    return count;
}

int SocketUdp::get_option(int name) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->open || state->bound) {
        return -1;
    }
    int value = 0;
    socklen_t size = sizeof(value);
    if (c_getsockopt(state->descriptor, SOL_SOCKET, name, &value, &size) == -1) {
        return -1;
    }
    return value;
}

int SocketUdp::set_option(int name, int value) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->open || state->bound) {
        return -1;
    }
    return c_setsockopt(state->descriptor, SOL_SOCKET, name, &value, sizeof(value));
}

int SocketUdp::get_reuse_address() {
    return get_option(SO_REUSEADDR);
}

int SocketUdp::set_reuse_address(int value) {
    return set_option(SO_REUSEADDR, value);
}

int SocketUdp::get_broadcast() {
    return get_option(SO_BROADCAST);
}

int SocketUdp::set_broadcast(int value) {
    return set_option(SO_BROADCAST, value);
}

int SocketUdp::change_membership(const SocketAddress& group, int option) {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->open || state->bound) {
        return -1;
    }
    ip_mreq request{};
    if (c_inet_pton(AF_INET, group.get_ip().c_str(), &request.imr_multiaddr) != 1) {
        return -1;
    }
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return c_setsockopt(state->descriptor, IPPROTO_IP, option, &request, sizeof(request));
}

int SocketUdp::join_multicast_group(const SocketAddress& group) {
    return change_membership(group, IP_ADD_MEMBERSHIP);
}

int SocketUdp::leave_multicast_group(const SocketAddress& group) {
    return change_membership(group, IP_DROP_MEMBERSHIP);
}

}  // namespace support

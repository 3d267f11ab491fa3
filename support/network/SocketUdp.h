#pragma once

#include <memory>
#include <string>

#include "support/network/Socket.h"

namespace support {

// An IPv4 datagram socket. Every system call goes through the socket call table
// (CMethodDelegate.h).
//
// Life: open from construction (when the local address is IPv4 text and the socket call
// succeeds) until `close` or destruction; options and group membership are set before `bind`;
// `send` and `receive` need `connect`. At most one `async_send` and one `async_receive` run at a
// time, each on its own worker thread, and their callbacks run there. `close` and the destructor
// wait for both workers, so a callback must not close or destroy its own socket.
class SocketUdp : public Socket {
public:
    // The largest datagram an asynchronous receive takes in; longer requests are served up to it.
    static constexpr size_t max_datagram_size = 65536;

    SocketUdp();
    explicit SocketUdp(const SocketAddress& local_address);
    ~SocketUdp() override;

    SocketUdp(const SocketUdp&) = delete;
    SocketUdp& operator=(const SocketUdp&) = delete;

    // 0 without a call when not open or already bound; otherwise the bind call's result.
    int bind() override;
    // -1 when not open or the remote is not IPv4 text; 0 when connected (or already so).
    int connect(const SocketAddress& remote) override;
    void close() override;
    bool is_open() const override;
    bool is_bound() const override;
    // Not supported by a datagram socket: -1, and the callback is never called.
    int async_send_connected(const std::string& data, SocketCallback callback) override;
    // Sends a copy of `data` on a worker; -1 when not open or a previous send has not yet
    // returned from its callback.
    int async_send(const std::string& data, const SocketAddress& destination, SocketCallback callback) override;
    // One send to the connected peer: the bytes sent, or -1.
    ssize_t send(const char* data, size_t length) override;
    // Waits on a worker for one datagram of at most `length` bytes and writes it into `output`,
    // which must stay alive until the callback has run. -1 when not open or a previous receive
    // has not yet reached its callback. A worker notices `close` within about 100 ms.
    int async_receive(std::string& output, size_t length, SocketCallback callback) override;
    // Not supported by a datagram socket: -1, and the callback is never called.
    int async_receive_from(std::string& output, size_t length, SocketAddress& sender, SocketCallback callback) override;
    // Bytes received (0 for an empty datagram), -1 on failure, -3 on time-out, -4 when the wait
    // was interrupted by a signal.
    ssize_t receive(char* buffer, size_t length, unsigned timeout_ms) override;
    // Option reads and writes work only while open and not bound; -1 otherwise.
    int get_reuse_address() override;
    int set_reuse_address(int value) override;

    virtual int get_broadcast();
    virtual int set_broadcast(int value);
    // Membership of an IPv4 multicast group on the default interface; only before `bind`.
    virtual int join_multicast_group(const SocketAddress& group);
    virtual int leave_multicast_group(const SocketAddress& group);

private:
    struct State;

    int get_option(int name);
    int set_option(int name, int value);
    int change_membership(const SocketAddress& group, int option);
    void run_send(const std::string& data, const SocketAddress& destination, const SocketCallback& callback);
    void run_receive(std::string& output, size_t length, const SocketCallback& callback);

    std::unique_ptr<State> state;
};

}  // namespace support

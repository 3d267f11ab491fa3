#pragma once

#include <memory>

#include "support/network/SocketUdp.h"

namespace support {

// A datagram socket whose every operation is passed to a socket that the provider in force
// made at construction (SocketUdpDelegatorProvider.h), so that the socket behind it can be
// replaced. Results, callbacks and log lines are the delegate's.
class SocketUdpDelegator : public SocketUdp {
public:
    SocketUdpDelegator();
    explicit SocketUdpDelegator(const SocketAddress& local_address);
    ~SocketUdpDelegator() override;

    int bind() override;
    int connect(const SocketAddress& remote) override;
    void close() override;
    bool is_open() const override;
    bool is_bound() const override;
    int async_send_connected(const std::string& data, SocketCallback callback) override;
    int async_send(const std::string& data, const SocketAddress& destination, SocketCallback callback) override;
    ssize_t send(const char* data, size_t length) override;
    int async_receive(std::string& output, size_t length, SocketCallback callback) override;
    int async_receive_from(std::string& output, size_t length, SocketAddress& sender, SocketCallback callback) override;
    ssize_t receive(char* buffer, size_t length, unsigned timeout_ms) override;
    int get_reuse_address() override;
    int set_reuse_address(int value) override;
    int get_broadcast() override;
    int set_broadcast(int value) override;
    int join_multicast_group(const SocketAddress& group) override;
    int leave_multicast_group(const SocketAddress& group) override;

private:
    std::shared_ptr<SocketUdp> delegate;
};

}  // namespace support

#include "support/network/SocketUdpDelegator.h"

#include <utility>

#include "support/network/SocketUdpDelegatorProvider.h"

namespace support {

namespace {

// A provider that makes no socket leaves the delegator with one that is not open (an address
// that is not IPv4 text makes no socket), so every operation fails as on a closed socket.
std::shared_ptr<SocketUdp> delegate_for(const SocketAddress& address) {
    std::shared_ptr<SocketUdp> delegate = make_socket_udp_delegate(address);
    if (!delegate) {
        delegate = std::make_shared<SocketUdp>(SocketAddress(std::string(), 0));
    }
    return delegate;
}

}  // namespace

SocketUdpDelegator::SocketUdpDelegator() : SocketUdpDelegator(SocketAddress("0.0.0.0", 0)) {}

SocketUdpDelegator::SocketUdpDelegator(const SocketAddress& local_address)
    : SocketUdp(SocketAddress("0.0.0.0", 0)), delegate(delegate_for(local_address)) {}

SocketUdpDelegator::~SocketUdpDelegator() {
    delegate.reset();
}

int SocketUdpDelegator::bind() {
    return delegate->bind();
}

int SocketUdpDelegator::connect(const SocketAddress& remote) {
    return delegate->connect(remote);
}

void SocketUdpDelegator::close() {
    delegate->close();
}

bool SocketUdpDelegator::is_open() const {
    return delegate->is_open();
}

bool SocketUdpDelegator::is_bound() const {
    return delegate->is_bound();
}

int SocketUdpDelegator::async_send_connected(const std::string& data, SocketCallback callback) {
    return delegate->async_send_connected(data, std::move(callback));
}

int SocketUdpDelegator::async_send(const std::string& data, const SocketAddress& destination, SocketCallback callback) {
    return delegate->async_send(data, destination, std::move(callback));
}

ssize_t SocketUdpDelegator::send(const char* data, size_t length) {
    return delegate->send(data, length);
}

int SocketUdpDelegator::async_receive(std::string& output, size_t length, SocketCallback callback) {
    return delegate->async_receive(output, length, std::move(callback));
}

int SocketUdpDelegator::async_receive_from(std::string& output, size_t length, SocketAddress& sender,
                                           SocketCallback callback) {
    return delegate->async_receive_from(output, length, sender, std::move(callback));
}

ssize_t SocketUdpDelegator::receive(char* buffer, size_t length, unsigned timeout_ms) {
    return delegate->receive(buffer, length, timeout_ms);
}

int SocketUdpDelegator::get_reuse_address() {
    return delegate->get_reuse_address();
}

int SocketUdpDelegator::set_reuse_address(int value) {
    return delegate->set_reuse_address(value);
}

int SocketUdpDelegator::get_broadcast() {
    return delegate->get_broadcast();
}

int SocketUdpDelegator::set_broadcast(int value) {
    return delegate->set_broadcast(value);
}

int SocketUdpDelegator::join_multicast_group(const SocketAddress& group) {
    return delegate->join_multicast_group(group);
}

int SocketUdpDelegator::leave_multicast_group(const SocketAddress& group) {
    return delegate->leave_multicast_group(group);
}

}  // namespace support

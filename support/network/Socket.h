#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "support/network/SocketAddress.h"
#include "support/network/SocketError.h"

namespace support {

// Completion of an asynchronous send or receive: the outcome and the number of bytes moved.
using SocketCallback = std::function<void(const SocketError& result, unsigned int bytes)>;

// A socket bound to a local address. Synchronous operations report failure by their result;
// asynchronous ones by the SocketError handed to their callback.
class Socket {
public:
    explicit Socket(const SocketAddress& local_address);
    virtual ~Socket() = default;

    virtual int bind() = 0;
    virtual int connect(const SocketAddress& remote) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    virtual bool is_bound() const = 0;
    virtual int async_send_connected(const std::string& data, SocketCallback callback) = 0;
    virtual int async_send(const std::string& data, const SocketAddress& destination, SocketCallback callback) = 0;
    virtual ssize_t send(const char* data, size_t length) = 0;
    virtual int async_receive(std::string& output, size_t length, SocketCallback callback) = 0;
    virtual int async_receive_from(std::string& output, size_t length, SocketAddress& sender,
                                   SocketCallback callback) = 0;
    // Waits up to `timeout_ms` milliseconds (0: without limit) for one datagram.
    virtual ssize_t receive(char* buffer, size_t length, unsigned timeout_ms) = 0;
    virtual int get_reuse_address() = 0;
    virtual int set_reuse_address(int value) = 0;

protected:
    SocketAddress local_address;
};

}  // namespace support

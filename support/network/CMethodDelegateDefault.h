#pragma once

#include "support/network/CMethodDelegate.h"

namespace support {

// The table in force unless another is installed: each operation is the operating system's
// call of the same name.
class CMethodDelegateDefault : public CMethodDelegate {
public:
    int socket(int domain, int type, int protocol) override;
    int bind(int descriptor, const sockaddr* address, socklen_t length) override;
    int close(int descriptor) override;
    int connect(int descriptor, const sockaddr* address, socklen_t length) override;
    int select(int count, fd_set* read, fd_set* write, fd_set* except, timeval* timeout) override;
    ssize_t sendto(int descriptor, const void* data, size_t length, int flags, const sockaddr* destination,
                   socklen_t destination_length) override;
    ssize_t send(int descriptor, const void* data, size_t length, int flags) override;
    ssize_t recv(int descriptor, void* buffer, size_t length, int flags) override;
    int getsockopt(int descriptor, int level, int name, void* value, socklen_t* length) override;
    int setsockopt(int descriptor, int level, int name, const void* value, socklen_t length) override;
    int set_nonblocking(int descriptor) override;
    int get_errno() override;
    int inet_pton(int family, const char* text, void* output) override;
    int poll(pollfd* descriptors, nfds_t count, int timeout_ms) override;
};

}  // namespace support

#pragma once

#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace support {

// The operating-system socket calls that the datagram socket and the discovery methods make.
// Every call goes through one process-wide, replaceable table, so that tests (or another
// platform) can record or simulate them. Install a replacement with `set_c_method_delegate`.
//
// A table is shared between threads: the wrappers below call it concurrently and without a
// lock of their own (a waiting call must not hold up the other sockets of the process), so a
// replacement table that keeps state must guard that state itself.
class CMethodDelegate {
public:
    virtual int socket(int domain, int type, int protocol) = 0;
    virtual int bind(int descriptor, const sockaddr* address, socklen_t length) = 0;
    virtual int close(int descriptor) = 0;
    virtual int connect(int descriptor, const sockaddr* address, socklen_t length) = 0;
    // Limited to descriptors below FD_SETSIZE (1024); new code waits with `poll`.
    virtual int select(int count, fd_set* read, fd_set* write, fd_set* except, timeval* timeout) = 0;
    virtual ssize_t sendto(int descriptor, const void* data, size_t length, int flags, const sockaddr* destination,
                           socklen_t destination_length) = 0;
    virtual ssize_t send(int descriptor, const void* data, size_t length, int flags) = 0;
    virtual ssize_t recv(int descriptor, void* buffer, size_t length, int flags) = 0;
    virtual int getsockopt(int descriptor, int level, int name, void* value, socklen_t* length) = 0;
    virtual int setsockopt(int descriptor, int level, int name, const void* value, socklen_t length) = 0;
    // Adds O_NONBLOCK to the descriptor's status flags.
    virtual int set_nonblocking(int descriptor) = 0;
    virtual int get_errno() = 0;
    virtual int inet_pton(int family, const char* text, void* output) = 0;
    // Waits on any descriptor number; a time-out of -1 waits without limit.
    virtual int poll(pollfd* descriptors, nfds_t count, int timeout_ms) = 0;

    virtual ~CMethodDelegate() = default;
};

// Install `table` as the table in force; an empty pointer puts the operating system's calls
// back. The previous table is released; calls still running on it keep it alive until they end.
void set_c_method_delegate(std::shared_ptr<CMethodDelegate> table);

// Each wrapper calls the same operation of the table in force and returns its result
// unchanged. No wrapper holds a lock while the operation runs, so a long wait on one socket
// never delays calls on another. `errno` is left as the operation set it.
int c_socket(int domain, int type, int protocol);
int c_bind(int descriptor, const sockaddr* address, socklen_t length);
int c_close(int descriptor);
int c_connect(int descriptor, const sockaddr* address, socklen_t length);
int c_select(int count, fd_set* read, fd_set* write, fd_set* except, timeval* timeout);
ssize_t c_sendto(int descriptor, const void* data, size_t length, int flags, const sockaddr* destination,
                 socklen_t destination_length);
ssize_t c_send(int descriptor, const void* data, size_t length, int flags);
ssize_t c_recv(int descriptor, void* buffer, size_t length, int flags);
int c_getsockopt(int descriptor, int level, int name, void* value, socklen_t* length);
int c_setsockopt(int descriptor, int level, int name, const void* value, socklen_t length);
int c_set_nonblocking(int descriptor);
int c_errno();
int c_inet_pton(int family, const char* text, void* output);
int c_poll(pollfd* descriptors, nfds_t count, int timeout_ms);

}  // namespace support

#include "support/network/CMethodDelegateDefault.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace support {

int CMethodDelegateDefault::socket(int domain, int type, int protocol) {
    return ::socket(domain, type, protocol);
}

int CMethodDelegateDefault::bind(int descriptor, const sockaddr* address, socklen_t length) {
    return ::bind(descriptor, address, length);
}

int CMethodDelegateDefault::close(int descriptor) {
    return ::close(descriptor);
}

int CMethodDelegateDefault::connect(int descriptor, const sockaddr* address, socklen_t length) {
    return ::connect(descriptor, address, length);
}

int CMethodDelegateDefault::select(int count, fd_set* read, fd_set* write, fd_set* except, timeval* timeout) {
    return ::select(count, read, write, except, timeout);
}

ssize_t CMethodDelegateDefault::sendto(int descriptor, const void* data, size_t length, int flags,
                                       const sockaddr* destination, socklen_t destination_length) {
    return ::sendto(descriptor, data, length, flags, destination, destination_length);
}

ssize_t CMethodDelegateDefault::send(int descriptor, const void* data, size_t length, int flags) {
    return ::send(descriptor, data, length, flags);
}

ssize_t CMethodDelegateDefault::recv(int descriptor, void* buffer, size_t length, int flags) {
    return ::recv(descriptor, buffer, length, flags);
}

int CMethodDelegateDefault::getsockopt(int descriptor, int level, int name, void* value, socklen_t* length) {
    return ::getsockopt(descriptor, level, name, value, length);
}

int CMethodDelegateDefault::setsockopt(int descriptor, int level, int name, const void* value, socklen_t length) {
    return ::setsockopt(descriptor, level, name, value, length);
}

int CMethodDelegateDefault::set_nonblocking(int descriptor) {
    // A failed read (-1) is written back as well; the write then fails on the same descriptor.
    const int flags = ::fcntl(descriptor, F_GETFL, 0);
    return ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

int CMethodDelegateDefault::get_errno() {
    return errno;
}

int CMethodDelegateDefault::inet_pton(int family, const char* text, void* output) {
    return ::inet_pton(family, text, output);
}

int CMethodDelegateDefault::poll(pollfd* descriptors, nfds_t count, int timeout_ms) {
    return ::poll(descriptors, count, timeout_ms);
}

}  // namespace support

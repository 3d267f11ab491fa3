#include "SocketActions.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstring>

namespace bridgesim {

namespace {
int descriptor(const SSL* ssl) {
    return ssl ? SSL_get_fd(ssl) : -1;
}
}  // namespace

void SocketActions::closeQuietly(const SSL* ssl) {
    const int fd = descriptor(ssl);
    if (fd < 0)
        return;
    SSL_shutdown(const_cast<SSL*>(ssl));
    ::shutdown(fd, SHUT_RDWR);
}

void SocketActions::reset(const SSL* ssl) {
    const int fd = descriptor(ssl);
    if (fd < 0)
        return;
    linger option{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
    // Disconnecting a connected TCP socket aborts it with a reset, and the descriptor stays valid.
    sockaddr unspecified;
    std::memset(&unspecified, 0, sizeof(unspecified));
    unspecified.sa_family = AF_UNSPEC;
    ::connect(fd, &unspecified, sizeof(unspecified));
}

bool SocketActions::peerGone(const SSL* ssl) {
    const int fd = descriptor(ssl);
    if (fd < 0)
        return true;
    pollfd p{fd, static_cast<short>(POLLRDHUP), 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace bridgesim

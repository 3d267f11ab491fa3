#include "AcceptLoop.h"

#include <poll.h>
#include <sys/socket.h>

namespace corvane::test {

void accept_until_woken(int listener, int wake, const std::function<void(int connection)>& take) {
    for (;;) {
        pollfd entries[2] = {{listener, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            continue;
        }
        if (entries[1].revents != 0) {
            return;
        }
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            take(connection);
        }
    }
}

}  // namespace corvane::test

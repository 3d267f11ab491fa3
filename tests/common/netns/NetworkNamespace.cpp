#include "tests/common/netns/NetworkNamespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace corvane::test {
namespace {

constexpr const char* ownNamespacePath = "/proc/thread-self/ns/net";

}  // namespace

NetworkNamespace::NetworkNamespace() {
    std::thread maker([this] {
        if (unshare(CLONE_NEWNET) != 0) {
            reason = std::string("unshare: ") + std::strerror(errno);
            return;
        }
        namespaceFd = open(ownNamespacePath, O_RDONLY | O_CLOEXEC);
        if (namespaceFd < 0) {
            reason = std::string("open namespace: ") + std::strerror(errno);
        }
        // The thread ends; the open descriptor keeps the namespace alive.
    });
    maker.join();
}

NetworkNamespace::NetworkNamespace(const std::string& name) {
    const std::string path = "/var/run/netns/" + name;
    namespaceFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (namespaceFd < 0) {
        reason = "open " + path + ": " + std::strerror(errno);
    }
}

NetworkNamespace::~NetworkNamespace() {
    if (namespaceFd >= 0) {
        close(namespaceFd);
    }
}

bool NetworkNamespace::runInside(const std::function<void()>& work) const {
    bool entered = false;
    std::thread inside([this, &work, &entered] {
        if (setns(namespaceFd, CLONE_NEWNET) != 0) {
            return;
        }
        entered = true;
        work();
    });
    inside.join();
    return entered;
}

bool NetworkNamespace::setLinkUp(const std::string& link, bool up) const {
    bool changed = false;
    runInside([&] {
        const int socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socketFd < 0) {
            return;
        }
        ifreq request{};
        std::strncpy(request.ifr_name, link.c_str(), IFNAMSIZ - 1);
        if (ioctl(socketFd, SIOCGIFFLAGS, &request) == 0) {
            request.ifr_flags = static_cast<short>(up ? (request.ifr_flags | IFF_UP) : (request.ifr_flags & ~IFF_UP));
            changed = ioctl(socketFd, SIOCSIFFLAGS, &request) == 0;
        }
        close(socketFd);
    });
    return changed;
}

NetworkNamespace::Entered::Entered(const NetworkNamespace& networkNamespace) {
    previousFd = open(ownNamespacePath, O_RDONLY | O_CLOEXEC);
    entered = previousFd >= 0 && networkNamespace.valid() && setns(networkNamespace.namespaceFd, CLONE_NEWNET) == 0;
}

NetworkNamespace::Entered::~Entered() {
    if (entered) {
        setns(previousFd, CLONE_NEWNET);
    }
    if (previousFd >= 0) {
        close(previousFd);
    }
}

}  // namespace corvane::test

#include "Source/Platform/DisplayProbe.h"

#include "Source/Platform/X11Connection.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace Util {

namespace {

bool CanReachX11() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return false;
    }
    xcb_connection_t* connection = Util::ConnectToX11(display, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

bool CanReachWayland() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        return false;
    }
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0') {
            return false;
        }
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return reached;
}

}  // namespace

bool CanReachDisplay() {
    const char* requested = std::getenv("QT_QPA_PLATFORM");
    // Qt tries the platforms of the list in order; its default here is the X11 one.
    std::istringstream platforms(requested != nullptr && *requested != '\0' ? requested : "xcb");
    std::string platform;
    while (std::getline(platforms, platform, ';')) {
        platform = platform.substr(0, platform.find(':'));  // options follow a colon
        if (platform == "xcb") {
            if (CanReachX11()) {
                return true;
            }
        } else if (platform.rfind("wayland", 0) == 0) {
            if (CanReachWayland()) {
                return true;
            }
        } else if (!platform.empty()) {
            return true;
        }
    }
    return false;
}

}  // namespace Util

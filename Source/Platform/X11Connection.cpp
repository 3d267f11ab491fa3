#include "Source/Platform/X11Connection.h"

#include <mutex>

namespace Util {

xcb_connection_t* ConnectToX11(const char* displayName, int* screenNumber) {
    static std::mutex connecting;
    std::lock_guard<std::mutex> lock(connecting);
    return xcb_connect(displayName, screenNumber);
}

}  // namespace Util

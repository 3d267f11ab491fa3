#pragma once

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace Util {

// Watches the kernel's device events (the uevent netlink group) for graphics devices (subsystem
// "drm": a GPU or a display connector added, removed or changed) and calls the callback on the
// thread that made the monitor, which must run a Qt event loop. Only events sent by the kernel or
// by root are taken; each message is read into a bounded buffer.
class GraphicsDeviceMonitor {
public:
    // The device path of the changed device ("/devices/.../drm/card1").
    using Callback = std::function<void(const std::string& devicePath)>;

    explicit GraphicsDeviceMonitor(Callback onChange);
    ~GraphicsDeviceMonitor();
    GraphicsDeviceMonitor(const GraphicsDeviceMonitor&) = delete;
    GraphicsDeviceMonitor& operator=(const GraphicsDeviceMonitor&) = delete;

    // False when the kernel's events cannot be watched here.
    bool watching() const { return mSocket >= 0; }

    // The device path when the uevent message is about a graphics device; empty otherwise.
    static std::string GraphicsDevicePath(const char* message, size_t length);

private:
    void ReadEvents();

    Callback mCallback;
    int mSocket = -1;
    std::unique_ptr<QSocketNotifier> mNotifier;
};

}  // namespace Util

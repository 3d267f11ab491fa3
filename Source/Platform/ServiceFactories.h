#pragma once

#include <memory>
#include <string>
#include <utility>

namespace Util {

// The common making of application services: the object is put under a std::shared_ptr first
// (so that a class deriving from std::enable_shared_from_this has its weak self-reference before
// its initialisation runs), then its Init runs with the given arguments, and the shared object is
// returned. An exception from the constructor or Init destroys the object and reaches the caller.
template <typename Service, typename... Arguments>
std::shared_ptr<Service> CreateAndInit(Arguments&&... arguments) {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    service->Init(std::forward<Arguments>(arguments)...);
    return service;
}

// The kind of desktop session the program runs in.
enum class SessionType { X11, Wayland, None };
// Wayland when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says so; X11 when DISPLAY is set.
SessionType GetSessionType();

// The screen-capture method a "ScreenCaptureMode" value selects: 1 always takes the X11 grab;
// any other value lets the session decide (the PipeWire stream on Wayland, the grab elsewhere).
enum class ScreenCaptureMethodKind { X11Grab, PipeWireStream };
ScreenCaptureMethodKind ChooseScreenCaptureMethod(unsigned int screenCaptureMode);

// Whether the program may start: false when it already runs for this user (the program's name on
// the session bus is taken). The display name is not needed here.
bool PlatformCanStart(const std::wstring& displayName);
// The exit hook of the program entry: nothing to do here.
void PlatformOnExit();

}  // namespace Util

#pragma once

#include "Source/ScreenCapture/ScreenCastSession.h"

#include <memory>
#include <string>

namespace Graphics {
class IGraphicsAPI;
}

namespace ScreenCapture {

class IScreenCaptureMethod;

// Which capture method to make: the one of the session, or one forced (the developer tool's choice).
enum class CaptureMethodKind { Session, PipeWire, X11 };

// True in a Wayland session (XDG_SESSION_TYPE "wayland", or a WAYLAND_DISPLAY).
bool IsWaylandSession();

// The kind of capture method `CreateScreenCaptureMethod` makes for `mode` and `kind`.
CaptureMethodKind ResolveCaptureMethodKind(int mode, CaptureMethodKind kind = CaptureMethodKind::Session);

// The capture method of this session: in a Wayland session the PipeWire stream through the desktop
// portal (all displays share one screen cast, made with `screenCast`), otherwise the X11
// shared-memory grab. `mode` is the Core setting ScreenCaptureMode: 1 asks for the grab everywhere
// (it sees X11 and XWayland windows). `displayName` names the X server (empty: $DISPLAY).
std::shared_ptr<IScreenCaptureMethod> CreateScreenCaptureMethod(
    const std::shared_ptr<Graphics::IGraphicsAPI>& graphicsApi, int mode, const std::string& displayName = {},
    const ScreenCastSession::Options& screenCast = {}, CaptureMethodKind kind = CaptureMethodKind::Session);

}  // namespace ScreenCapture

#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"

#include "Source/ScreenCapture/PipeWireCaptureMethod.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"

#include <cstdlib>
#include <cstring>

namespace ScreenCapture {

bool IsWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && *type) {
        return std::strcmp(type, "wayland") == 0;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

CaptureMethodKind ResolveCaptureMethodKind(int mode, CaptureMethodKind kind) {
    if (kind != CaptureMethodKind::Session) {
        return kind;
    }
    return mode != 1 && IsWaylandSession() ? CaptureMethodKind::PipeWire : CaptureMethodKind::X11;
}

std::shared_ptr<IScreenCaptureMethod> CreateScreenCaptureMethod(
    const std::shared_ptr<Graphics::IGraphicsAPI>& graphicsApi, int mode, const std::string& displayName,
    const ScreenCastSession::Options& screenCast, CaptureMethodKind kind) {
    if (ResolveCaptureMethodKind(mode, kind) == CaptureMethodKind::PipeWire) {
        return std::make_shared<PipeWireCaptureMethod>(graphicsApi, ScreenCastSession::Shared(screenCast));
    }
    return std::make_shared<X11CaptureMethod>(graphicsApi, displayName);
}

}  // namespace ScreenCapture

#include "Source/Platform/ServiceFactories.h"

#include "Source/Platform/SingleInstance.h"

#include <cstdlib>
#include <cstring>

namespace Util {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

SessionType GetSessionType() {
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    if (IsSet("WAYLAND_DISPLAY") || (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0)) {
        return SessionType::Wayland;
    }
    return IsSet("DISPLAY") ? SessionType::X11 : SessionType::None;
}

ScreenCaptureMethodKind ChooseScreenCaptureMethod(unsigned int screenCaptureMode) {
    if (screenCaptureMode == 1) {
        return ScreenCaptureMethodKind::X11Grab;
    }
    return GetSessionType() == SessionType::Wayland ? ScreenCaptureMethodKind::PipeWireStream
                                                    : ScreenCaptureMethodKind::X11Grab;
}

bool PlatformCanStart(const std::wstring& /*displayName*/) {
    return ClaimInstanceName();
}

void PlatformOnExit() {}

}  // namespace Util

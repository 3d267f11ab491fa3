#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"

#include "Source/ScreenCapture/X11CaptureMethod.h"

namespace ScreenCapture {

std::shared_ptr<IScreenCaptureMethod> CreateScreenCaptureMethod(const std::shared_ptr<Graphics::IGraphicsAPI>& graphicsApi,
                                                                int /*mode*/, const std::string& displayName)
{
    // Mode 1 asks for the grab, other modes let the session decide; the PipeWire stream method of
    // Wayland sessions is not part of this library, so every session gets the grab (which sees
    // X11 and XWayland windows).
    return std::make_shared<X11CaptureMethod>(graphicsApi, displayName);
}

}  // namespace ScreenCapture

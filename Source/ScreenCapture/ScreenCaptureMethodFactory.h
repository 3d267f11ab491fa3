#pragma once

#include <memory>
#include <string>

namespace Graphics {
class IGraphicsAPI;
}

namespace ScreenCapture {

class IScreenCaptureMethod;

// The capture method of this session: the X11 shared-memory grab. `mode` is the Core setting
// ScreenCaptureMode; `displayName` names the X server (empty: $DISPLAY).
std::shared_ptr<IScreenCaptureMethod> CreateScreenCaptureMethod(const std::shared_ptr<Graphics::IGraphicsAPI>& graphicsApi,
                                                                int mode, const std::string& displayName = {});

}  // namespace ScreenCapture

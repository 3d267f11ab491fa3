#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"

#include "Source/ScreenCapture/X11CaptureMethod.h"

namespace ScreenCapture {

std::shared_ptr<IScreenCaptureMethod> CreateScreenCaptureMethod(const std::shared_ptr<Graphics::IGraphicsAPI>& graphicsApi,
                                                                int, const std::string& displayName)
{
    return std::make_shared<X11CaptureMethod>(graphicsApi, displayName);
}

}  // namespace ScreenCapture

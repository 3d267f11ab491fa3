#include "Source/Graphics/OpenGLRenderTarget.h"

#include "Source/Graphics/PixelBuffer.h"

#include <QOpenGLFramebufferObject>

namespace Graphics {

OpenGLRenderTarget::OpenGLRenderTarget(std::unique_ptr<QOpenGLFramebufferObject> framebuffer,
                                       std::shared_ptr<PixelBuffer> pixelBuffer)
    : mFramebuffer(std::move(framebuffer)), mPixelBuffer(std::move(pixelBuffer)) {}

OpenGLRenderTarget::~OpenGLRenderTarget() = default;

}  // namespace Graphics

#pragma once

#include <memory>

class QOpenGLFramebufferObject;

namespace Graphics {

class PixelBuffer;

// An off-screen render target: a framebuffer object and the pixel buffer that receives what was
// drawn into it when the drawing ends, so that a bitmap can wrap the result.
class OpenGLRenderTarget {
public:
    OpenGLRenderTarget(std::unique_ptr<QOpenGLFramebufferObject> framebuffer, std::shared_ptr<PixelBuffer> pixelBuffer);
    ~OpenGLRenderTarget();

    QOpenGLFramebufferObject& Framebuffer() { return *mFramebuffer; }
    const std::shared_ptr<PixelBuffer>& GetPixelBuffer() const { return mPixelBuffer; }

private:
    std::unique_ptr<QOpenGLFramebufferObject> mFramebuffer;
    std::shared_ptr<PixelBuffer> mPixelBuffer;
};

}  // namespace Graphics

#pragma once

#include "Source/Graphics/IGraphicsAPI.h"

#include <QtGui/qopengl.h>

#include <map>
#include <memory>
#include <mutex>

class QOffscreenSurface;
class QOpenGLContext;

namespace Graphics {

class OpenGLRenderTarget;
class PixelBuffer;

// Draws pixel buffers with OpenGL into off-screen render targets (an off-screen surface and
// framebuffer objects; Mesa's software renderer where there is no GPU). The context is made by
// the first render target, on the calling thread, and drawing happens on that thread. Ending a
// drawing waits for it and copies the target into its pixel buffer, so that bitmaps can wrap it.
// Call order: CreateRenderTarget, SetRenderTarget, BeginDraw, Draw..., EndDraw.
class OpenGLGraphics : public IGraphicsAPI, public std::enable_shared_from_this<OpenGLGraphics> {
public:
    OpenGLGraphics();
    ~OpenGLGraphics() override;

    std::shared_ptr<IGraphicsAPI> GetShared() override;
    void BeginDraw() override;
    void EndDraw() override;
    void DrawBitmapFull(const std::shared_ptr<IBitmap>& bitmap) override;
    std::shared_ptr<void> CreateResource() override;

    // Null when no OpenGL context can be made.
    std::shared_ptr<OpenGLRenderTarget> CreateRenderTarget(int width, int height);
    // Makes the context current and draws into the target from now on; false when the target's
    // framebuffer is incomplete.
    bool SetRenderTarget(const std::shared_ptr<OpenGLRenderTarget>& target);
    // Throws std::out_of_range when BeginDraw was not called on the current context.
    void BindPixelBuffer(PixelBuffer* buffer, bool flip);
    void DrawPixelBuffer(PixelBuffer* buffer, bool flip);
    void DrawBitmap(const std::shared_ptr<IBitmap>& bitmap, const float topLeft[2], const float bottomRight[2]);

private:
    struct Resources {
        GLuint program = 0;
        GLuint texture = 0;
        GLuint quadBuffer = 0;
        GLint position = -1;
        GLint textureUniform = -1;
        GLint size = -1;
        GLint offset = -1;
        GLint flip = -1;
        GLint targetSize = -1;  // the target's size in pixels, to place the quad
    };

    bool EnsureContext();
    Resources BuildResources();
    void DrawQuad();

    std::unique_ptr<QOffscreenSurface> mSurface;
    std::unique_ptr<QOpenGLContext> mContext;
    std::mutex mLock;
    std::map<QOpenGLContext*, Resources> mResources;
    bool mDrawing = false;
    std::shared_ptr<OpenGLRenderTarget> mTarget;
};

}  // namespace Graphics

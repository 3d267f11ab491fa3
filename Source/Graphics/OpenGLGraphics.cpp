#include "Source/Graphics/OpenGLGraphics.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/OpenGLRenderTarget.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Log.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <cstdio>
#include <stdexcept>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace Graphics {
namespace {

// The quad is drawn with corners (-1, -1), (1, -1), (1, 1), (-1, 1). "size" and "offset" place the
// picture in target pixels ("targetSize" is the target), "flip" 1 mirrors it vertically. Texture
// row 0 (the buffer's first row) lands at the target's row 0, which the read-back copies into the
// first row of the target's pixel buffer: the first row stays the first row.
const char* const kVertexShader = R"(#version 120
attribute vec2 position;
uniform vec2 size;
uniform vec2 offset;
uniform vec2 targetSize;
uniform float flip;
varying vec2 coordinate;
void main()
{
    vec2 unit = position * 0.5 + 0.5;
    coordinate = vec2(unit.x, flip > 0.5 ? 1.0 - unit.y : unit.y);
    vec2 pixel = offset + unit * size;
    gl_Position = vec4(pixel / targetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 120
uniform sampler2D texture;
varying vec2 coordinate;
void main()
{
    gl_FragColor = texture2D(texture, coordinate);
}
)";

const GLfloat kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};

GLuint Compile(QOpenGLExtraFunctions& gl, GLenum type, const char* source) {
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    char log[1024] = {};
    gl.glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    if (log[0] != '\0') {
        std::printf("%s\n", log);
    }
    return shader;
}

}  // namespace

OpenGLGraphics::OpenGLGraphics() = default;

OpenGLGraphics::~OpenGLGraphics() {
    if (!mContext) {
        return;
    }
    mTarget.reset();
    if (mContext->makeCurrent(mSurface.get())) {
        auto* gl = mContext->extraFunctions();
        for (auto& [context, record] : mResources) {
            gl->glDeleteProgram(record.program);
            gl->glDeleteBuffers(1, &record.quadBuffer);
            gl->glDeleteTextures(1, &record.texture);
        }
        mContext->doneCurrent();
    }
}

std::shared_ptr<IGraphicsAPI> OpenGLGraphics::GetShared() {
    return shared_from_this();
}

bool OpenGLGraphics::EnsureContext() {
    if (mContext) {
        return mContext->makeCurrent(mSurface.get());
    }
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create()) {
        Util::Log("OpenGLGraphics: no OpenGL context can be made\n");
        return false;
    }
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(context->format());
    surface->create();
    if (!context->makeCurrent(surface.get())) {
        Util::Log("OpenGLGraphics: the OpenGL context cannot be made current\n");
        return false;
    }
    mSurface = std::move(surface);
    mContext = std::move(context);
    return true;
}

std::shared_ptr<OpenGLRenderTarget> OpenGLGraphics::CreateRenderTarget(int width, int height) {
    if (!EnsureContext()) {
        return nullptr;
    }
    auto framebuffer = std::make_unique<QOpenGLFramebufferObject>(width, height, GL_TEXTURE_2D);
    return std::make_shared<OpenGLRenderTarget>(std::move(framebuffer),
                                                PixelBuffer::Create(width, height, PixelFormat::BGRA));
}

bool OpenGLGraphics::SetRenderTarget(const std::shared_ptr<OpenGLRenderTarget>& target) {
    if (!target || !EnsureContext()) {
        return false;
    }
    auto* gl = mContext->extraFunctions();
    target->Framebuffer().bind();
    const auto& buffer = target->GetPixelBuffer();
    gl->glViewport(0, 0, buffer->Width(), buffer->Height());
    const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Util::Log("Framebuffer is incomplete: %u\n", status);
        return false;
    }
    mTarget = target;
    return true;
}

OpenGLGraphics::Resources OpenGLGraphics::BuildResources() {
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    Resources record;
    const GLuint vertex = Compile(*gl, GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(*gl, GL_FRAGMENT_SHADER, kFragmentShader);
    record.program = gl->glCreateProgram();
    gl->glAttachShader(record.program, vertex);
    gl->glAttachShader(record.program, fragment);
    gl->glLinkProgram(record.program);
    char log[1024] = {};
    gl->glGetProgramInfoLog(record.program, sizeof(log), nullptr, log);
    if (log[0] != '\0') {
        std::printf("%s\n", log);
    }
    gl->glDeleteShader(vertex);
    gl->glDeleteShader(fragment);
    record.textureUniform = gl->glGetUniformLocation(record.program, "texture");
    record.size = gl->glGetUniformLocation(record.program, "size");
    record.offset = gl->glGetUniformLocation(record.program, "offset");
    record.flip = gl->glGetUniformLocation(record.program, "flip");
    record.targetSize = gl->glGetUniformLocation(record.program, "targetSize");
    record.position = gl->glGetAttribLocation(record.program, "position");
    gl->glGenBuffers(1, &record.quadBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, record.quadBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    gl->glGenTextures(1, &record.texture);
    return record;
}

void OpenGLGraphics::BeginDraw() {
    mDrawing = true;
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current) {
        return;
    }
    std::lock_guard<std::mutex> lock(mLock);
    if (mResources.find(current) == mResources.end()) {
        mResources.emplace(current, BuildResources());
    }
}

void OpenGLGraphics::EndDraw() {
    if (!mDrawing) {
        return;
    }
    mDrawing = false;
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !mTarget) {
        return;
    }
    auto* gl = current->extraFunctions();
    gl->glFinish();
    // No shared surface between OpenGL and the CPU here: the result is read back into the
    // target's pixel buffer (bottom row of the framebuffer first, which is the picture's first row).
    PixelBuffer& buffer = *mTarget->GetPixelBuffer();
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(buffer.Stride() / 4));
    gl->glReadPixels(0, 0, buffer.Width(), buffer.Height(), GL_BGRA, GL_UNSIGNED_BYTE, buffer.Data());
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void OpenGLGraphics::BindPixelBuffer(PixelBuffer* buffer, bool flip) {
    Resources record;
    {
        std::lock_guard<std::mutex> lock(mLock);
        record = mResources.at(QOpenGLContext::currentContext());
    }
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    const float width = static_cast<float>(buffer->Width());
    const float height = static_cast<float>(buffer->Height());
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, record.texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(buffer->Stride() / 4));
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, buffer->Width(), buffer->Height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     buffer->Data());
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl->glUseProgram(record.program);
    gl->glUniform1i(record.textureUniform, 0);
    gl->glUniform2f(record.size, width, height);
    gl->glUniform2f(record.offset, 0.0f, 0.0f);
    gl->glUniform2f(record.targetSize, width, height);
    gl->glUniform1f(record.flip, flip ? 1.0f : 0.0f);
    gl->glBindBuffer(GL_ARRAY_BUFFER, record.quadBuffer);
    gl->glEnableVertexAttribArray(static_cast<GLuint>(record.position));
    gl->glVertexAttribPointer(static_cast<GLuint>(record.position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void OpenGLGraphics::DrawQuad() {
    // The corners come in fan order; a strip over them would leave one half of the quad undrawn.
    QOpenGLContext::currentContext()->extraFunctions()->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void OpenGLGraphics::DrawPixelBuffer(PixelBuffer* buffer, bool flip) {
    BindPixelBuffer(buffer, flip);
    DrawQuad();
}

void OpenGLGraphics::DrawBitmapFull(const std::shared_ptr<IBitmap>& bitmap) {
    BindPixelBuffer(bitmap->GetNativeHandle(true), true);
    DrawQuad();
}

void OpenGLGraphics::DrawBitmap(const std::shared_ptr<IBitmap>& bitmap, const float topLeft[2],
                                const float bottomRight[2]) {
    BindPixelBuffer(bitmap->GetNativeHandle(true), false);
    Resources record;
    {
        std::lock_guard<std::mutex> lock(mLock);
        record = mResources.at(QOpenGLContext::currentContext());
    }
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint viewport[4] = {0, 0, 1, 1};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    gl->glUniform2f(record.offset, topLeft[0], topLeft[1]);
    gl->glUniform2f(record.size, bottomRight[0] - topLeft[0], bottomRight[1] - topLeft[1]);
    gl->glUniform2f(record.targetSize, static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
    DrawQuad();
}

std::shared_ptr<void> OpenGLGraphics::CreateResource() {
    return nullptr;
}

}  // namespace Graphics

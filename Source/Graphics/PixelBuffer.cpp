#include "Source/Graphics/PixelBuffer.h"

#include <cstdlib>
#include <new>

namespace Graphics {

std::shared_ptr<PixelBuffer> PixelBuffer::Create(int width, int height, PixelFormat format)
{
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->stride_ = (static_cast<std::uint32_t>(width) * 4 + 63) & ~63u;
    buffer->format_ = format;
    buffer->owned_ = true;
    std::size_t bytes = static_cast<std::size_t>(buffer->stride_) * (height > 0 ? height : 0);
    if (bytes > 0) {
        buffer->data_ = static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes));
        if (!buffer->data_) {
            throw std::bad_alloc();
        }
    }
    return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::Wrap(std::uint8_t* data, int width, int height, std::uint32_t stride,
                                               PixelFormat format, std::function<void()> release)
{
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
    buffer->data_ = data;
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->stride_ = stride;
    buffer->format_ = format;
    buffer->release_ = std::move(release);
    return buffer;
}

PixelBuffer::~PixelBuffer()
{
    if (owned_) {
        std::free(data_);
    }
    if (release_) {
        release_();
    }
}

bool PixelBuffer::LockBaseAddress()
{
    return !refuseLock_;
}

bool PixelBuffer::UnlockBaseAddress()
{
    return !refuseLock_;
}

}  // namespace Graphics

#include "Source/Graphics/PixelBuffer.h"

#include <cstdlib>
#include <new>

namespace Graphics {

std::shared_ptr<PixelBuffer> PixelBuffer::Create(int width, int height, PixelFormat format) {
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
    buffer->mWidth = width;
    buffer->mHeight = height;
    buffer->mStride = (static_cast<std::uint32_t>(width) * 4 + 63) & ~63u;
    buffer->mFormat = format;
    buffer->mOwned = true;
    std::size_t bytes = static_cast<std::size_t>(buffer->mStride) * (height > 0 ? height : 0);
    if (bytes > 0) {
        buffer->mData = static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes));
        if (!buffer->mData) {
            throw std::bad_alloc();
        }
    }
    return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::Wrap(std::uint8_t* data, int width, int height, std::uint32_t stride,
                                               PixelFormat format, std::function<void()> release) {
    std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
    buffer->mData = data;
    buffer->mWidth = width;
    buffer->mHeight = height;
    buffer->mStride = stride;
    buffer->mFormat = format;
    buffer->mRelease = std::move(release);
    return buffer;
}

PixelBuffer::~PixelBuffer() {
    if (mOwned) {
        std::free(mData);
    }
    if (mRelease) {
        mRelease();
    }
}

bool PixelBuffer::LockBaseAddress() {
    return !mRefuseLock;
}

bool PixelBuffer::UnlockBaseAddress() {
    return !mRefuseLock;
}

}  // namespace Graphics

#pragma once

#include "Source/Graphics/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace Graphics {

// A block of 4-byte pixels: the frame store that bitmaps wrap. It either owns its memory or
// borrows memory kept alive by its producer (a shared-memory segment, a GPU read-back area).
class PixelBuffer {
public:
    // Owned memory of width x height pixels, rows 64-byte aligned, contents undefined.
    static std::shared_ptr<PixelBuffer> Create(int width, int height, PixelFormat format);
    // Borrowed memory; `release` runs when the buffer is destroyed (may be empty).
    static std::shared_ptr<PixelBuffer> Wrap(std::uint8_t* data, int width, int height, std::uint32_t stride,
                                             PixelFormat format, std::function<void()> release);

    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    std::uint32_t Stride() const { return mStride; }
    PixelFormat Format() const { return mFormat; }
    std::uint8_t* Data() { return mData; }
    const std::uint8_t* Data() const { return mData; }
    std::uint8_t* Row(int y) { return mData + static_cast<std::size_t>(y) * mStride; }

    // Locking stands in for the platform's read-only mapping; a test may make it refuse.
    bool LockBaseAddress();
    bool UnlockBaseAddress();
    void SetRefuseLock(bool refuse) { mRefuseLock = refuse; }

private:
    PixelBuffer() = default;

    std::uint8_t* mData = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    std::uint32_t mStride = 0;
    PixelFormat mFormat = PixelFormat::BGRA;
    bool mOwned = false;
    bool mRefuseLock = false;
    std::function<void()> mRelease;
};

}  // namespace Graphics

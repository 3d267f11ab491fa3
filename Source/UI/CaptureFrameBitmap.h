#pragma once

#include "Source/UI/ICaptureDebugSources.h"

#include <cstdint>
#include <memory>

namespace Graphics {
class IBitmap;
}

namespace Corvane {

// A captured frame as the capture debug view reads it. The frame may already be locked by a sink
// that ran before (the synchroniser's analysis); it is then read as it is and left locked.
class CaptureFrameBitmap : public IDebugBitmap {
public:
    explicit CaptureFrameBitmap(std::shared_ptr<Graphics::IBitmap> frame);

    // False when the pixels cannot be read, or when the frame is not BGRA or RGBA (BGRx and RGBx
    // included) with 4 bytes per pixel.
    bool LockRead() override;
    const uint8_t* Pixels() const override { return mPixels; }
    int RowBytes() const override { return mRowBytes; }
    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    Graphics::PixelFormat Format() const override { return mFormat; }
    void Unlock() override;

private:
    std::shared_ptr<Graphics::IBitmap> mFrame;
    bool mLockedHere = false;
    const uint8_t* mPixels = nullptr;
    int mRowBytes = 0;
    int mWidth = 0;
    int mHeight = 0;
    Graphics::PixelFormat mFormat = Graphics::PixelFormat::BGRA;
};

}  // namespace Corvane

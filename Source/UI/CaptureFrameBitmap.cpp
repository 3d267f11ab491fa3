#include "Source/UI/CaptureFrameBitmap.h"

#include "Source/Graphics/IBitmap.h"

namespace Corvane {

namespace {

constexpr int kBytesPerPixel = 4;

}  // namespace

CaptureFrameBitmap::CaptureFrameBitmap(std::shared_ptr<Graphics::IBitmap> frame) : mFrame(std::move(frame)) {}

bool CaptureFrameBitmap::LockRead() {
    if (!mFrame) {
        return false;
    }
    mLockedHere = false;
    if (!mFrame->IsLocked()) {
        if (!mFrame->Lock()) {
            return false;
        }
        mLockedHere = true;
    }
    std::uint32_t stride = 0;
    int bytesPerPixel = 0;
    mPixels = mFrame->GetPixels(stride, mWidth, mHeight, mFormat, bytesPerPixel);
    mRowBytes = static_cast<int>(stride);
    const bool eightBitColours = mFormat == Graphics::PixelFormat::BGRA || mFormat == Graphics::PixelFormat::RGBA;
    const bool readable = mPixels != nullptr && eightBitColours && bytesPerPixel == kBytesPerPixel && mWidth > 0 &&
                          mHeight > 0 && mRowBytes >= mWidth * kBytesPerPixel;
    if (!readable) {
        Unlock();
        return false;
    }
    return true;
}

void CaptureFrameBitmap::Unlock() {
    if (mLockedHere) {
        mFrame->Unlock();
        mLockedHere = false;
    }
    mPixels = nullptr;
}

}  // namespace Corvane

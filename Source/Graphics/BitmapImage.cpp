#include "Source/Graphics/BitmapImage.h"

#include "Source/Graphics/IGraphicsAPI.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Log.h"

namespace Graphics {

BitmapImage::BitmapImage(std::shared_ptr<IGraphicsAPI> owner) : mOwner(std::move(owner)) {}

BitmapImage::~BitmapImage() {
    ReleaseBaseAddress();
}

void BitmapImage::ReleaseBaseAddress() {
    if (mBaseAddress) {
        if (!mBuffer->UnlockBaseAddress()) {
            Util::Log("Unable to release pixel data!\n");
        }
        mBaseAddress = nullptr;
    }
}

bool BitmapImage::Lock() {
    if (mOwner) {
        mOwner->EndDraw();
    }
    ReleaseBaseAddress();
    if (!mBuffer || !mBuffer->LockBaseAddress()) {
        Util::Log("Unable to aquire pixel data!\n");
        mLocked = false;
        return false;
    }
    mBaseAddress = mBuffer->Data();
    mLocked = true;
    return true;
}

void BitmapImage::Unlock() {
    mLocked = false;
    ReleaseBaseAddress();
}

const std::uint8_t* BitmapImage::GetPixels(std::uint32_t& stride, int& width, int& height, PixelFormat& format,
                                           int& bytesPerPixel) {
    stride = mBuffer ? mBuffer->Stride() : 0;
    width = mView.Width();
    height = mView.Height();
    format = GetPixelFormat();
    bytesPerPixel = 4;
    if (!mBaseAddress) {
        return nullptr;
    }
    return mBaseAddress + static_cast<std::size_t>(mView.y1) * stride + static_cast<std::size_t>(mView.x1) * 4;
}

PixelBuffer* BitmapImage::GetNativeHandle(bool) {
    return mBuffer.get();
}

void BitmapImage::GetRect(int& x, int& y, int& width, int& height, bool ofView) {
    if (ofView) {
        x = mView.x1;
        y = mView.y1;
        width = mView.Width();
        height = mView.Height();
        return;
    }
    x = 0;
    y = 0;
    width = mBuffer ? mBuffer->Width() : 0;
    height = mBuffer ? mBuffer->Height() : 0;
}

PixelFormat BitmapImage::GetPixelFormat() {
    return mBuffer && mBuffer->Format() == PixelFormat::RGBA ? PixelFormat::RGBA : PixelFormat::BGRA;
}

bool BitmapImage::QueryFlag() {
    return false;
}

void BitmapImage::SetView(const Util::TRect<int>& view) {
    if (!mBuffer) {
        mView = view;
        return;
    }
    if (view.x2 < view.x1 || view.y2 < view.y1) {
        Util::Log("Trying to set an invalid bitmap view: %d %d %d %d\n", view.x1, view.y1, view.x2, view.y2);
        return;
    }
    const int width = mBuffer->Width();
    const int height = mBuffer->Height();
    const bool inside = view.Width() <= width && view.Height() <= height && view.x1 >= 0 && view.y1 >= 0 &&
                        view.x2 <= width && view.y2 <= height;
    if (!inside) {
        Util::Log("Trying to set a view larger than the current bitmap: %d %d %lu %lu\n", view.Width(), view.Height(),
                  static_cast<unsigned long>(width), static_cast<unsigned long>(height));
        return;
    }
    mView = view;
}

Util::TRect<int> BitmapImage::GetView() {
    return mView;
}

void BitmapImage::ResetView() {
    mView = {0, 0, mBuffer ? mBuffer->Width() : 0, mBuffer ? mBuffer->Height() : 0};
}

bool BitmapImage::IsValid() {
    return mBuffer != nullptr;
}

bool BitmapImage::IsLocked() {
    return mLocked;
}

void BitmapImage::SetPixelBuffer(std::shared_ptr<PixelBuffer> buffer) {
    ReleaseBaseAddress();
    mLocked = false;
    mBuffer = std::move(buffer);
    ResetView();
}

}  // namespace Graphics

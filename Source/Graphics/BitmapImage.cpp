#include "Source/Graphics/BitmapImage.h"

#include "Source/Platform/Log.h"
#include "Source/Graphics/IGraphicsAPI.h"
#include "Source/Graphics/PixelBuffer.h"

namespace Graphics {

BitmapImage::BitmapImage(std::shared_ptr<IGraphicsAPI> owner) : owner_(std::move(owner)) {}

BitmapImage::~BitmapImage()
{
    ReleaseBaseAddress();
}

void BitmapImage::ReleaseBaseAddress()
{
    if (baseAddress_) {
        if (!buffer_->UnlockBaseAddress()) {
            Util::Log("Unable to release pixel data!\n");
        }
        baseAddress_ = nullptr;
    }
}

bool BitmapImage::Lock()
{
    if (owner_) {
        owner_->EndDraw();
    }
    ReleaseBaseAddress();
    if (!buffer_ || !buffer_->LockBaseAddress()) {
        Util::Log("Unable to aquire pixel data!\n");
        locked_ = false;
        return false;
    }
    baseAddress_ = buffer_->Data();
    locked_ = true;
    return true;
}

void BitmapImage::Unlock()
{
    locked_ = false;
    ReleaseBaseAddress();
}

const std::uint8_t* BitmapImage::GetPixels(std::uint32_t& stride, int& width, int& height, PixelFormat& format,
                                           int& bytesPerPixel)
{
    stride = buffer_ ? buffer_->Stride() : 0;
    width = view_.Width();
    height = view_.Height();
    format = GetPixelFormat();
    bytesPerPixel = 4;
    if (!baseAddress_) {
        return nullptr;
    }
    return baseAddress_ + static_cast<std::size_t>(view_.y1) * stride + static_cast<std::size_t>(view_.x1) * 4;
}

PixelBuffer* BitmapImage::GetNativeHandle(bool)
{
    return buffer_.get();
}

void BitmapImage::GetRect(int& x, int& y, int& width, int& height, bool ofView)
{
    if (ofView) {
        x = view_.x1;
        y = view_.y1;
        width = view_.Width();
        height = view_.Height();
        return;
    }
    x = 0;
    y = 0;
    width = buffer_ ? buffer_->Width() : 0;
    height = buffer_ ? buffer_->Height() : 0;
}

PixelFormat BitmapImage::GetPixelFormat()
{
    return buffer_ && buffer_->Format() == PixelFormat::RGBA ? PixelFormat::RGBA : PixelFormat::BGRA;
}

bool BitmapImage::QueryFlag()
{
    return false;
}

void BitmapImage::SetView(const Util::TRect<int>& view)
{
    if (!buffer_) {
        view_ = view;
        return;
    }
    if (view.x2 < view.x1 || view.y2 < view.y1) {
        Util::Log("Trying to set an invalid bitmap view: %d %d %d %d\n", view.x1, view.y1, view.x2, view.y2);
        return;
    }
    const int width = buffer_->Width();
    const int height = buffer_->Height();
    const bool inside = view.Width() <= width && view.Height() <= height && view.x1 >= 0 && view.y1 >= 0 &&
                        view.x2 <= width && view.y2 <= height;
    if (!inside) {
        Util::Log("Trying to set a view larger than the current bitmap: %d %d %lu %lu\n", view.Width(), view.Height(),
               static_cast<unsigned long>(width), static_cast<unsigned long>(height));
        return;
    }
    view_ = view;
}

Util::TRect<int> BitmapImage::GetView()
{
    return view_;
}

void BitmapImage::ResetView()
{
    view_ = {0, 0, buffer_ ? buffer_->Width() : 0, buffer_ ? buffer_->Height() : 0};
}

bool BitmapImage::IsValid()
{
    return buffer_ != nullptr;
}

bool BitmapImage::IsLocked()
{
    return locked_;
}

void BitmapImage::SetPixelBuffer(std::shared_ptr<PixelBuffer> buffer)
{
    ReleaseBaseAddress();
    locked_ = false;
    buffer_ = std::move(buffer);
    ResetView();
}

}  // namespace Graphics

#pragma once

#include "Source/Graphics/IBitmap.h"

#include <memory>

namespace Graphics {

class IGraphicsAPI;

// The captured bitmap: wraps one pixel buffer without copying it. A capture method keeps one
// for its display and swaps the buffer inside it for every frame.
class BitmapImage : public IBitmap {
public:
    explicit BitmapImage(std::shared_ptr<IGraphicsAPI> owner);
    ~BitmapImage() override;

    bool Lock() override;
    void Unlock() override;
    const std::uint8_t* GetPixels(std::uint32_t& stride, int& width, int& height, PixelFormat& format,
                                  int& bytesPerPixel) override;
    PixelBuffer* GetNativeHandle(bool) override;
    void GetRect(int& x, int& y, int& width, int& height, bool ofView) override;
    PixelFormat GetPixelFormat() override;
    bool QueryFlag() override;
    void SetView(const Util::TRect<int>& view) override;
    Util::TRect<int> GetView() override;
    void ResetView() override;
    bool IsValid() override;
    bool IsLocked() override;

    // Replaces the wrapped buffer (null allowed); leaves the bitmap unlocked with a full view.
    void SetPixelBuffer(std::shared_ptr<PixelBuffer> buffer);

private:
    void ReleaseBaseAddress();

    std::shared_ptr<PixelBuffer> mBuffer;
    std::uint8_t* mBaseAddress = nullptr;
    Util::TRect<int> mView;
    bool mLocked = false;
    std::shared_ptr<IGraphicsAPI> mOwner;
};

}  // namespace Graphics

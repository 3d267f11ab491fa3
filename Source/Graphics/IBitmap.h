#pragma once

#include "Source/Graphics/PixelFormat.h"
#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <cstdint>
#include <memory>

namespace Graphics {

class PixelBuffer;

// One captured frame of one display. Consumers call IsLocked, Lock when not yet locked, then
// SetView / GetRect / GetPixels, and Unlock if they did the Lock.
class IBitmap {
public:
    virtual ~IBitmap() = default;

    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    // First pixel of the view; null while unlocked.
    virtual const std::uint8_t* GetPixels(std::uint32_t& stride, int& width, int& height, PixelFormat& format,
                                          int& bytesPerPixel) = 0;
    virtual PixelBuffer* GetNativeHandle(bool) = 0;
    virtual void GetRect(int& x, int& y, int& width, int& height, bool ofView) = 0;
    virtual PixelFormat GetPixelFormat() = 0;
    virtual bool QueryFlag() = 0;
    virtual void SetView(const Util::TRect<int>& view) = 0;
    virtual Util::TRect<int> GetView() = 0;
    virtual void ResetView() = 0;
    virtual bool IsValid() = 0;
    virtual bool IsLocked() = 0;
};

}  // namespace Graphics

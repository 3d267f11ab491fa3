#pragma once

#include "Source/Graphics/IBitmap.h"
#include "Source/Platform/Display.h"

#include <QColor>

#include <cstdint>
#include <vector>

namespace Corvane::test {

// A captured frame of one colour, as a capturer hands it to its sinks. Rows may carry padding
// (filled with another colour) beyond the frame's width; it counts its locks.
class SolidFrame : public Graphics::IBitmap {
public:
    SolidFrame(int width, int height, QRgb colour, int paddingPixels = 0,
               Graphics::PixelFormat format = Graphics::PixelFormat::BGRA)
        : width(width), height(height), stridePixels(width + paddingPixels), format(format) {
        pixels.assign(static_cast<size_t>(stridePixels * height), qRgb(255, 0, 255));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y * stridePixels + x)] = colour;
            }
        }
    }

    bool Lock() override {
        if (!lockable) return false;
        ++locks;
        locked = true;
        return true;
    }
    void Unlock() override {
        ++unlocks;
        locked = false;
    }
    const std::uint8_t* GetPixels(std::uint32_t& stride, int& w, int& h, Graphics::PixelFormat& f,
                                  int& bytesPerPixel) override {
        if (!locked) return nullptr;
        stride = static_cast<std::uint32_t>(stridePixels * 4);
        w = width;
        h = height;
        f = format;
        bytesPerPixel = 4;
        return reinterpret_cast<const std::uint8_t*>(pixels.data());
    }
    Graphics::PixelBuffer* GetNativeHandle(bool) override { return nullptr; }
    void GetRect(int& x, int& y, int& w, int& h, bool) override {
        x = 0;
        y = 0;
        w = width;
        h = height;
    }
    Graphics::PixelFormat GetPixelFormat() override { return format; }
    bool QueryFlag() override { return false; }
    void SetView(const Util::TRect<int>&) override {}
    Util::TRect<int> GetView() override { return {0, 0, width, height}; }
    void ResetView() override {}
    bool IsValid() override { return true; }
    bool IsLocked() override { return locked; }

    int width;
    int height;
    int stridePixels;
    Graphics::PixelFormat format;
    std::vector<QRgb> pixels;  // QRgb is 0xAARRGGBB: B, G, R, A in memory, as a BGRA frame
    bool lockable = true;
    bool locked = false;
    int locks = 0;
    int unlocks = 0;
};

inline Util::Display DisplayAt(int x, int width, int height) {
    Util::Display display;
    display.width = width;
    display.height = height;
    display.localRect = {0, 0, width, height};
    display.bounds = {x, 0, x + width, height};
    return display;
}

}  // namespace Corvane::test

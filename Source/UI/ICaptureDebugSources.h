#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Source/Graphics/PixelFormat.h"
#include "Source/Platform/Display.h"

namespace Corvane {

// One captured frame as the debug view reads it: 4 bytes per pixel (BGRA or RGBA, the fourth byte
// alpha or padding), rows of RowBytes.
class IDebugBitmap {
public:
    virtual ~IDebugBitmap() = default;
    // False when the pixels cannot be read now.
    virtual bool LockRead() = 0;
    virtual const uint8_t* Pixels() const = 0;
    virtual int RowBytes() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The order of the colour bytes: PixelFormat::BGRA or PixelFormat::RGBA.
    virtual Graphics::PixelFormat Format() const = 0;
    virtual void Unlock() = 0;
};

using DebugFrames = std::vector<std::pair<Util::Display, std::shared_ptr<IDebugBitmap>>>;

// One capture area: its analysed colour (0..1) and its rectangle normalised to its display.
struct DebugArea {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// The graphics light synchroniser's capture areas and, per display, the areas of the latest frame.
class ICaptureAreaSource {
public:
    virtual ~ICaptureAreaSource() = default;
    virtual void CopyAreas(std::vector<DebugArea>& areas, std::vector<std::vector<DebugArea>>& perDisplay) = 0;
};

}  // namespace Corvane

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

    // False when the pixels cannot be read, or when the frame is not BGRA with 4 bytes per pixel.
    bool LockRead() override;
    const uint8_t* Pixels() const override { return m_pixels; }
    int RowBytes() const override { return m_rowBytes; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void Unlock() override;

private:
    std::shared_ptr<Graphics::IBitmap> m_frame;
    bool m_lockedHere = false;
    const uint8_t* m_pixels = nullptr;
    int m_rowBytes = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace Corvane

#include "Source/UI/CaptureFrameBitmap.h"

#include "Source/Graphics/IBitmap.h"

namespace Corvane {

namespace {

constexpr int kBytesPerPixel = 4;

}  // namespace

CaptureFrameBitmap::CaptureFrameBitmap(std::shared_ptr<Graphics::IBitmap> frame) : m_frame(std::move(frame)) {}

bool CaptureFrameBitmap::LockRead() {
    if (!m_frame) {
        return false;
    }
    m_lockedHere = false;
    if (!m_frame->IsLocked()) {
        if (!m_frame->Lock()) {
            return false;
        }
        m_lockedHere = true;
    }
    std::uint32_t stride = 0;
    Graphics::PixelFormat format{};
    int bytesPerPixel = 0;
    m_pixels = m_frame->GetPixels(stride, m_width, m_height, format, bytesPerPixel);
    m_rowBytes = static_cast<int>(stride);
    const bool readable = m_pixels != nullptr && format == Graphics::PixelFormat::BGRA &&
                          bytesPerPixel == kBytesPerPixel && m_width > 0 && m_height > 0 &&
                          m_rowBytes >= m_width * kBytesPerPixel;
    if (!readable) {
        Unlock();
        return false;
    }
    return true;
}

void CaptureFrameBitmap::Unlock() {
    if (m_lockedHere) {
        m_frame->Unlock();
        m_lockedHere = false;
    }
    m_pixels = nullptr;
}

}  // namespace Corvane

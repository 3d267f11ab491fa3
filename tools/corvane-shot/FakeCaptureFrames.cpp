#include "tools/corvane-shot/FakeCaptureFrames.h"

#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cstdint>

namespace CorvaneShot {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// The bytes of one pixel of colour 0xRRGGBB in the byte order; the padding formats carry 0 there.
std::array<std::uint8_t, 4> PixelBytes(std::uint32_t rgb, const QString& byteOrder) {
    const auto red = static_cast<std::uint8_t>(rgb >> 16);
    const auto green = static_cast<std::uint8_t>(rgb >> 8);
    const auto blue = static_cast<std::uint8_t>(rgb);
    const std::uint8_t fourth = byteOrder.endsWith('x') ? 0 : 0xFF;
    if (byteOrder.startsWith(QStringLiteral("RGB"))) {
        return {red, green, blue, fourth};
    }
    return {blue, green, red, fourth};
}

}  // namespace

void FakeCaptureFrames::show(QObject* item, const QString& byteOrder) {
    auto* image = qobject_cast<Corvane::CaptureDebugImage*>(item);
    if (image == nullptr) {
        qWarning() << "fakeCaptureFrames.show: not a capture debug image";
        return;
    }
    const auto format =
        byteOrder.startsWith(QStringLiteral("RGB")) ? Graphics::PixelFormat::RGBA : Graphics::PixelFormat::BGRA;
    auto buffer = Graphics::PixelBuffer::Create(kWidth, kHeight, format);
    const std::uint32_t quarters[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = buffer->Row(y);
        for (int x = 0; x < kWidth; ++x) {
            const auto bytes = PixelBytes(quarters[y * 2 / kHeight][x * 2 / kWidth], byteOrder);
            std::copy(bytes.begin(), bytes.end(), row + x * 4);
        }
    }
    auto bitmap = std::make_shared<Graphics::BitmapImage>(nullptr);
    bitmap->SetPixelBuffer(std::move(buffer));

    mProxy = std::make_shared<Corvane::CaptureDebugImage::CaptureSinkProxy>(image, nullptr);
    image->Init(nullptr, mProxy);
    Util::Display display;
    display.width = kWidth;
    display.height = kHeight;
    display.bounds = {0, 0, kWidth, kHeight};
    const ScreenCapture::FrameSet frames{{display, bitmap}};
    mProxy->OnCaptureData(frames);
}

}  // namespace CorvaneShot

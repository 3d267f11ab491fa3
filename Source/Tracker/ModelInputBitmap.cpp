#include "Source/Tracker/ModelInputBitmap.h"

#include <algorithm>

namespace Corvane {
namespace {

// Bilinear scaling of a square of 4-byte pixels over a target image; with swapRedBlue the bytes 0
// and 2 trade places (RGBA frames into the BGRA image).
void ScaleSquare(const std::uint8_t* source, std::uint32_t sourceStride, int side, std::uint8_t* target,
                 int targetWidth, int targetHeight, bool swapRedBlue) {
    struct Tap {
        int first;
        int second;
        int weight;  // of the second sample, in 1/256
    };
    auto taps = [side](int count) {
        std::vector<Tap> result(static_cast<std::size_t>(count));
        const double ratio = static_cast<double>(side) / count;
        for (int index = 0; index < count; ++index) {
            const double position = std::max(0.0, (index + 0.5) * ratio - 0.5);
            const int first = std::min(static_cast<int>(position), side - 1);
            const int second = std::min(first + 1, side - 1);
            result[static_cast<std::size_t>(index)] = {first, second, static_cast<int>((position - first) * 256.0)};
        }
        return result;
    };
    const std::vector<Tap> columns = taps(targetWidth);
    const std::vector<Tap> rows = taps(targetHeight);
    const int red = swapRedBlue ? 2 : 0;
    for (int y = 0; y < targetHeight; ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y)];
        const std::uint8_t* upper = source + static_cast<std::size_t>(row.first) * sourceStride;
        const std::uint8_t* lower = source + static_cast<std::size_t>(row.second) * sourceStride;
        std::uint8_t* out = target + static_cast<std::size_t>(y) * targetWidth * 4;
        for (int x = 0; x < targetWidth; ++x) {
            const Tap& column = columns[static_cast<std::size_t>(x)];
            const std::uint8_t* a = upper + column.first * 4;
            const std::uint8_t* b = upper + column.second * 4;
            const std::uint8_t* c = lower + column.first * 4;
            const std::uint8_t* d = lower + column.second * 4;
            for (int channel = 0; channel < 4; ++channel) {
                const int top = a[channel] * (256 - column.weight) + b[channel] * column.weight;
                const int bottom = c[channel] * (256 - column.weight) + d[channel] * column.weight;
                const int value = (top * (256 - row.weight) + bottom * row.weight + (1 << 15)) >> 16;
                const int slot = channel == 0 ? red : (channel == 2 ? 2 - red : channel);
                out[x * 4 + slot] = static_cast<std::uint8_t>(value);
            }
        }
    }
}

}  // namespace

ModelInputBitmap::ModelInputBitmap(int width, int height)
    : mWidth(width),
      mHeight(height),
      mPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0),
      mView{0, 0, width, height} {}

void ModelInputBitmap::CentredSquare(int regionWidth, int regionHeight, int& x, int& y, int& side) {
    side = std::min(regionWidth, regionHeight);
    x = (regionWidth - side) / 2;
    y = (regionHeight - side) / 2;
}

bool ModelInputBitmap::DrawFrom(Graphics::IBitmap& frame) {
    const bool lockedHere = !frame.IsLocked();
    if (lockedHere && !frame.Lock()) {
        return false;
    }
    std::uint32_t stride = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    Graphics::PixelFormat format = Graphics::PixelFormat::BGRA;
    int bytesPerPixel = 0;
    const std::uint8_t* data = frame.GetPixels(stride, frameWidth, frameHeight, format, bytesPerPixel);
    const bool readable = data != nullptr && bytesPerPixel == 4 && frameWidth > 0 && frameHeight > 0 &&
                          format != Graphics::PixelFormat::RGB10A2;
    if (readable) {
        int x = 0;
        int y = 0;
        int side = 0;
        CentredSquare(frameWidth, frameHeight, x, y, side);
        ScaleSquare(data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, stride, side,
                    mPixels.data(), mWidth, mHeight, format == Graphics::PixelFormat::RGBA);
    }
    if (lockedHere) {
        frame.Unlock();
    }
    return readable;
}

bool ModelInputBitmap::Lock() {
    mLocked = true;
    return true;
}

void ModelInputBitmap::Unlock() {
    mLocked = false;
}

const std::uint8_t* ModelInputBitmap::GetPixels(std::uint32_t& stride, int& outWidth, int& outHeight,
                                                Graphics::PixelFormat& format, int& bytesPerPixel) {
    stride = static_cast<std::uint32_t>(mWidth) * 4;
    outWidth = mView.Width();
    outHeight = mView.Height();
    format = Graphics::PixelFormat::BGRA;
    bytesPerPixel = 4;
    if (!mLocked) {
        return nullptr;
    }
    return mPixels.data() + static_cast<std::size_t>(mView.y1) * stride + static_cast<std::size_t>(mView.x1) * 4;
}

void ModelInputBitmap::GetRect(int& x, int& y, int& outWidth, int& outHeight, bool ofView) {
    if (ofView) {
        x = mView.x1;
        y = mView.y1;
        outWidth = mView.Width();
        outHeight = mView.Height();
    } else {
        x = 0;
        y = 0;
        outWidth = mWidth;
        outHeight = mHeight;
    }
}

void ModelInputBitmap::SetView(const Util::TRect<int>& proposed) {
    mView.x1 = std::clamp(proposed.x1, 0, mWidth);
    mView.y1 = std::clamp(proposed.y1, 0, mHeight);
    mView.x2 = std::clamp(proposed.x2, mView.x1, mWidth);
    mView.y2 = std::clamp(proposed.y2, mView.y1, mHeight);
}

void ModelInputBitmap::ResetView() {
    mView = {0, 0, mWidth, mHeight};
}

}  // namespace Corvane

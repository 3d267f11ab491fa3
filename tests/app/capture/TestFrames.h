#pragma once

#include "Source/Graphics/AppLog.h"
#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::test {

// A BGRA word 0xAARRGGBB as stored little-endian (bytes B, G, R, A).
inline std::uint32_t Bgra(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return (r << 16) | (g << 8) | b; }

// A frame of width x height filled with one pixel word.
inline std::shared_ptr<Graphics::PixelBuffer> SolidBuffer(int width, int height, std::uint32_t word,
                                                          Graphics::PixelFormat format = Graphics::PixelFormat::BGRA)
{
    auto buffer = Graphics::PixelBuffer::Create(width, height, format);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(buffer->Row(y));
        std::fill(row, row + width, word);
    }
    return buffer;
}

inline void FillRect(Graphics::PixelBuffer& buffer, int x1, int y1, int x2, int y2, std::uint32_t word)
{
    for (int y = y1; y < y2; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(buffer.Row(y));
        std::fill(row + x1, row + x2, word);
    }
}

inline std::shared_ptr<Graphics::BitmapImage> BitmapOf(std::shared_ptr<Graphics::PixelBuffer> buffer)
{
    auto bitmap = std::make_shared<Graphics::BitmapImage>(nullptr);
    bitmap->SetPixelBuffer(std::move(buffer));
    return bitmap;
}

// Keeps every application-log line written while it lives.
class AppLogCapture {
public:
    AppLogCapture()
    {
        Graphics::SetAppLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~AppLogCapture() { Graphics::SetAppLogSink({}); }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    int Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace corvane::test

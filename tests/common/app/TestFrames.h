#pragma once

#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "AppLogSession.h"
#include "common/files/ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <memory>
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

// The application log while it lives: logging on, into a folder of its own; Lines() are the
// messages written so far, without their time prefix.
class AppLogCapture {
public:
    std::vector<std::string> Lines() const
    {
        static const std::regex entry(R"(^\d+\.\d{6}: (.*)$)");
        std::vector<std::string> lines;
        std::ifstream file(folder_ / "log.txt");
        std::string line;
        std::smatch match;
        while (std::getline(file, line)) {
            if (std::regex_match(line, match, entry)) {
                lines.push_back(match[1].str() + "\n");
            }
        }
        return lines;
    }
    int Count(const std::string& text) const
    {
        const auto lines = Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

private:
    corvane::test::ScratchFolder folder_;
    corvane::test::AppLogSession mSession{folder_.path(), corvane::test::AppLogSession::Output::Shown};
};

}  // namespace corvane::test

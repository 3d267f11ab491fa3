#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics {
class PixelBuffer;
}

namespace ScreenCapture {

// Scales BGRA frames down on the CPU by averaging the block of source pixels behind every target
// pixel. The target buffer and the tables are kept and reused while the sizes stay the same, so
// a frame costs no allocation.
class FrameDownsizer {
public:
    // Size of the frame handed on for a w x h grab: the larger side at most 1024, aspect kept
    // (the scale factor and products in single precision, truncated).
    static void TargetSize(int width, int height, int& targetWidth, int& targetHeight);

    // Scales the source into the kept target of targetWidth x targetHeight and answers it.
    std::shared_ptr<Graphics::PixelBuffer> Downsize(const std::uint8_t* source, int width, int height,
                                                    std::uint32_t stride, int targetWidth, int targetHeight);

private:
    void Prepare(int width, int height, int targetWidth, int targetHeight);
    void ScaleRows(const std::uint8_t* source, std::uint32_t stride, int firstRow, int endRow);

    std::shared_ptr<Graphics::PixelBuffer> target_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    std::vector<int> columnStart_;  // targetWidth + 1 source column bounds
    std::vector<int> rowStart_;     // targetHeight + 1 source row bounds
    std::vector<std::uint32_t> reciprocal_;  // 65536 / n, rounded up, for block sizes n
};

}  // namespace ScreenCapture

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics {
class PixelBuffer;
}

namespace ScreenCapture {

// Scales BGRA frames down on the CPU. Every target pixel is the mean of a block of source pixels
// in its footprint: K columns, K the power of two nearest to the scale factor (2 at least, 16 at
// most), by K / 2 rows (1 at least). Whole blocks where the factor is a power of two, a bounded,
// branch-free cost per target pixel at any factor, and each target row reads only the source rows
// its block sits on, so a grab is read only in part: the frames feed colour averages over whole
// capture areas, which need no more. The target buffer and the position tables are kept while the
// sizes stay the same, so a frame costs no allocation.
class FrameDownsizer {
public:
    // Larger side of a downsized frame.
    static constexpr int kMaxTargetSide = 1024;
    // Largest source width that Downsize accepts.
    static constexpr int kMaxSourceWidth = 16384;

    // Size of the frame handed on for a w x h grab: the larger side at most kMaxTargetSide, aspect kept
    // (the scale factor and products in single precision, truncated).
    static void TargetSize(int width, int height, int& targetWidth, int& targetHeight);

    // Width of the block of source pixels averaged into one target pixel.
    static int BlockSide(int width, int height, int targetWidth, int targetHeight);
    // Height of that block: half its width, since whole source rows are read for every block row.
    static int BlockRows(int blockColumns);

    // Scales the source into the kept target of targetWidth x targetHeight and answers it; null
    // when a size is out of range (target not smaller than 1 x 1 or larger than the source).
    std::shared_ptr<Graphics::PixelBuffer> Downsize(const std::uint8_t* source, int width, int height,
                                                    std::uint32_t stride, int targetWidth, int targetHeight);

private:
    void Prepare(int width, int height, int targetWidth, int targetHeight);
    void ScaleRows(const std::uint8_t* source, std::uint32_t stride, int firstRow, int endRow) const;

    std::shared_ptr<Graphics::PixelBuffer> mTarget;
    int mSourceWidth = 0;
    int mSourceHeight = 0;
    int mBlockColumns = 2;
    int mBlockRows = 1;
    std::vector<int> mFirstColumn;  // per target column, the first source column of its block
    std::vector<int> mFirstRow;     // per target row, the first source row of its block
};

}  // namespace ScreenCapture

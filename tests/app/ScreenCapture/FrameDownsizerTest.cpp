#include "common/app/TestFrames.h"

#include "Source/ScreenCapture/FrameDownsizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ScreenCapture::FrameDownsizer;

TEST(FrameDownsizer, TargetSizeTable)
{
    struct Case {
        int width, height, targetWidth, targetHeight;
    };
    for (const Case c : {Case{2560, 1440, 1024, 576}, Case{3840, 2160, 1024, 576}, Case{2880, 1800, 1024, 640},
                         Case{960, 1440, 682, 1024}, Case{1000, 800, 1000, 800}, Case{1024, 600, 1024, 600},
                         Case{1366, 768, 1024, 575}}) {
        int w = 0, h = 0;
        FrameDownsizer::TargetSize(c.width, c.height, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.targetWidth, c.targetHeight)) << c.width << "x" << c.height;
    }
}

TEST(FrameDownsizer, BlocksAreAveragedAndTheBufferIsReused)
{
    // Alternating black and white columns and rows average to 127 in every 2 x 2 block.
    auto source = corvane::test::SolidBuffer(2048, 1024, 0);
    for (int y = 0; y < 1024; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(source->Row(y));
        for (int x = 0; x < 2048; ++x) {
            row[x] = ((x + y) % 2) ? 0xFFFFFF : 0x000000;
        }
    }
    FrameDownsizer downsizer;
    auto first = downsizer.Downsize(source->Data(), 2048, 1024, source->Stride(), 1024, 512);
    ASSERT_TRUE(first);
    for (int y : {0, 255, 511}) {
        for (int x : {0, 500, 1023}) {
            EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(first->Row(y))[x], 0xFF7F7F7Fu) << x << "," << y;
        }
    }
    auto second = downsizer.Downsize(source->Data(), 2048, 1024, source->Stride(), 1024, 512);
    EXPECT_EQ(first, second) << "same size, same buffer";
    auto other = downsizer.Downsize(source->Data(), 2048, 1000, source->Stride(), 1024, 500);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->Height(), 500);
}

TEST(FrameDownsizer, BlockSideFollowsTheScaleFactor)
{
    struct Case {
        int width, height, targetWidth, targetHeight, block;
    };
    for (const Case c : {Case{1920, 1080, 1024, 576, 2}, Case{2560, 1440, 1024, 576, 2}, Case{2048, 1024, 1024, 512, 2},
                         Case{3840, 2160, 1024, 576, 4}, Case{5120, 2880, 1024, 576, 4}, Case{7680, 4320, 1024, 576, 8},
                         Case{16384, 9216, 1024, 576, 16}, Case{1366, 768, 1024, 575, 2}, Case{3, 3, 1, 1, 2},
                         Case{5, 1, 2, 1, 1}}) {
        EXPECT_EQ(FrameDownsizer::BlockSide(c.width, c.height, c.targetWidth, c.targetHeight), c.block)
            << c.width << "x" << c.height << " to " << c.targetWidth << "x" << c.targetHeight;
    }
}

namespace {

// Straight from the definition: the mean, rounded down, of the block of source pixels in the
// target pixel's footprint (centred where it fits, else from the footprint's start, and kept
// inside the source); opaque.
std::uint32_t ReferencePixel(const std::vector<std::uint8_t>& source, int width, int height, std::size_t stride,
                             int targetWidth, int targetHeight, int blockColumns, int blockRows, int tx, int ty)
{
    auto start = [](int t, int size, int target, int block) {
        const double footprint = static_cast<double>(size) / target;
        const double first = t * footprint + std::max(0.0, (footprint - block) / 2);
        return std::min(static_cast<int>(std::floor(first + 1e-9)), size - block);  // exact integers stay
    };
    const int x0 = start(tx, width, targetWidth, blockColumns);
    const int y0 = start(ty, height, targetHeight, blockRows);
    std::uint32_t result = 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
        unsigned sum = 0;
        for (int y = y0; y < y0 + blockRows; ++y) {
            for (int x = x0; x < x0 + blockColumns; ++x) {
                sum += source[y * stride + x * 4 + channel];
            }
        }
        result |= (sum / (blockColumns * blockRows)) << (8 * channel);
    }
    return result;
}

}  // namespace

TEST(FrameDownsizer, MatchesTheReferenceOnOddSizesAndStrides)
{
    struct Case {
        int width, height, padding, targetWidth, targetHeight;
    };
    // Widths that leave every remainder of the four-pixel vector steps, row padding, factors
    // below 2, a power-of-two factor, and a 4K frame that is split into bands over the workers.
    for (const Case c : {Case{1921, 1081, 12, 1023, 575}, Case{37, 23, 4, 10, 6}, Case{38, 22, 0, 11, 7},
                         Case{7, 5, 8, 7, 5}, Case{5, 1, 0, 2, 1}, Case{1366, 768, 0, 1024, 575},
                         Case{2048, 1024, 4, 1024, 512}, Case{3840, 2160, 0, 1024, 576}, Case{700, 300, 16, 43, 19}}) {
        const std::size_t stride = static_cast<std::size_t>(c.width) * 4 + c.padding;
        std::vector<std::uint8_t> source(stride * c.height);
        std::uint32_t seed = static_cast<std::uint32_t>(c.width * 31 + c.height);
        for (auto& byte : source) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
        FrameDownsizer downsizer;
        auto target = downsizer.Downsize(source.data(), c.width, c.height, static_cast<std::uint32_t>(stride),
                                         c.targetWidth, c.targetHeight);
        ASSERT_TRUE(target) << c.width << "x" << c.height;
        ASSERT_EQ(std::make_pair(target->Width(), target->Height()), std::make_pair(c.targetWidth, c.targetHeight));
        const int blockColumns = FrameDownsizer::BlockSide(c.width, c.height, c.targetWidth, c.targetHeight);
        const int blockRows = FrameDownsizer::BlockRows(blockColumns);
        int mismatches = 0;
        for (int ty = 0; ty < c.targetHeight && mismatches < 5; ++ty) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(target->Row(ty));
            for (int tx = 0; tx < c.targetWidth && mismatches < 5; ++tx) {
                const std::uint32_t expected =
                    ReferencePixel(source, c.width, c.height, stride, c.targetWidth, c.targetHeight, blockColumns,
                                   blockRows, tx, ty);
                if (row[tx] != expected) {
                    ++mismatches;
                    ADD_FAILURE() << c.width << "x" << c.height << " to " << c.targetWidth << "x" << c.targetHeight
                                  << " at " << tx << "," << ty << ": " << std::hex << row[tx] << " instead of "
                                  << expected;
                }
            }
        }
    }
}

TEST(FrameDownsizer, SizesOutOfRangeGiveNoFrame)
{
    struct Case {
        int width, height, targetWidth, targetHeight;
    };
    std::vector<std::uint8_t> source(4 * 20000 * 2);
    for (const Case c : {Case{100, 100, 0, 50}, Case{100, 100, 50, 0}, Case{100, 100, 101, 50}, Case{100, 100, 50, 101},
                         Case{20000, 2, 1000, 1}}) {
        FrameDownsizer downsizer;
        EXPECT_FALSE(downsizer.Downsize(source.data(), c.width, c.height, static_cast<std::uint32_t>(c.width) * 4,
                                        c.targetWidth, c.targetHeight))
            << c.width << "x" << c.height << " to " << c.targetWidth << "x" << c.targetHeight;
    }
    FrameDownsizer downsizer;
    EXPECT_FALSE(downsizer.Downsize(nullptr, 100, 100, 400, 50, 50));
}

TEST(FrameDownsizer, EdgesOnTargetPixelBoundariesStaySharp)
{
    // Quadrant edges that fall on target pixel boundaries, at factors below, at and above the
    // block width.
    struct Case {
        int width, height, targetWidth, targetHeight;
    };
    for (const Case c : {Case{1920, 1080, 1024, 576}, Case{2048, 1152, 1024, 576}, Case{2560, 1440, 1024, 576},
                         Case{3840, 2160, 1024, 576}}) {
        auto source = corvane::test::SolidBuffer(c.width, c.height, corvane::test::Bgra(0, 0, 255));
        corvane::test::FillRect(*source, 0, 0, c.width / 2, c.height / 2, corvane::test::Bgra(255, 0, 0));
        FrameDownsizer downsizer;
        auto target = downsizer.Downsize(source->Data(), c.width, c.height, source->Stride(), c.targetWidth,
                                         c.targetHeight);
        ASSERT_TRUE(target);
        const int midX = c.targetWidth / 2;
        const int midY = c.targetHeight / 2;
        auto at = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(target->Row(y))[x]; };
        EXPECT_EQ(at(midX - 1, midY - 1), 0xFFFF0000u) << c.width << "x" << c.height;
        EXPECT_EQ(at(midX, midY - 1), 0xFF0000FFu) << c.width << "x" << c.height;
        EXPECT_EQ(at(midX - 1, midY), 0xFF0000FFu) << c.width << "x" << c.height;
    }
}

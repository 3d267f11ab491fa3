#include "TestFrames.h"

#include "Source/ScreenCapture/FrameDownsizer.h"

#include <gtest/gtest.h>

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

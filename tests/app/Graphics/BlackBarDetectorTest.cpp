#include "common/app/TestFrames.h"

#include "Source/Graphics/BlackBarDetector.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Graphics;
using corvane::test::AppLogCapture;
using corvane::test::BitmapOf;
using corvane::test::Bgra;
using corvane::test::FillRect;
using corvane::test::SolidBuffer;

namespace {

Util::TRect<int> DetectTimes(Graphics::BlackBarDetector& detector, const std::shared_ptr<IBitmap>& bitmap, int times) {
    Util::TRect<int> picture;
    EXPECT_TRUE(bitmap->Lock());
    for (int i = 0; i < times; ++i) {
        detector.Detect(bitmap, picture);
    }
    bitmap->Unlock();
    return picture;
}

}  // namespace

TEST(BlackBar, OptionsAreClampedAtInit)
{
    struct Case {
        std::uint32_t history;
        std::uint32_t expected;
    };
    for (const Case c : {Case{0, 1}, Case{2, 3}, Case{200, 201}, Case{10000, 10001}, Case{20000, 10001}}) {
        BlackBarDetectorOptions options;
        options.HistorySize = c.history;
        EXPECT_EQ(Graphics::BlackBarDetector::Create(options)->Options().HistorySize, c.expected) << c.history;
    }
    BlackBarDetectorOptions options;
    options.ColorThreshold = 1000;
    options.TopOffsetRatio = -0.2f;
    options.BottomOffsetRatio = 1.5f;
    options.RowSizeRatio = NAN;
    AppLogCapture log;
    auto detector = Graphics::BlackBarDetector::Create(options);
    EXPECT_EQ(detector->Options().ColorThreshold, 765u);
    EXPECT_EQ(detector->Options().TopOffsetRatio, 0.0f);
    EXPECT_EQ(detector->Options().BottomOffsetRatio, 1.0f);
    EXPECT_EQ(detector->Options().RowSizeRatio, 0.0f);
    EXPECT_TRUE(log.Lines().empty());

    options = {};
    options.ColorThreshold = 765;
    options.LeftOffsetRatio = 0.7f;
    options.RightOffsetRatio = 0.3f;
    detector = Graphics::BlackBarDetector::Create(options);
    EXPECT_EQ(detector->Options().ColorThreshold, 765u);
    EXPECT_EQ(detector->Options().LeftOffsetRatio, 0.4f);
    EXPECT_EQ(detector->Options().RightOffsetRatio, 0.6f);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Error: BlackBarDetector bad left and right offset ratio values.\n"}));
}

TEST(BlackBar, LetterboxIsCutAfterMoreThanHalfTheHistory)
{
    auto buffer = SolidBuffer(1920, 1080, Bgra(200, 150, 100));
    FillRect(*buffer, 0, 0, 1920, 140, Bgra(3, 3, 3));
    FillRect(*buffer, 0, 940, 1920, 1080, 0);
    auto bitmap = BitmapOf(buffer);
    auto detector = Graphics::BlackBarDetector::Create({});
    EXPECT_EQ(DetectTimes(*detector, bitmap, 100), (Util::TRect<int>{0, 0, 1920, 1080}));
    EXPECT_EQ(DetectTimes(*detector, bitmap, 1), (Util::TRect<int>{0, 140, 1920, 940}));
}

TEST(BlackBar, PillarboxIsCutOnBothSides)
{
    auto buffer = SolidBuffer(1920, 1080, Bgra(90, 90, 90));
    FillRect(*buffer, 0, 0, 300, 1080, 0);
    FillRect(*buffer, 1620, 0, 1920, 1080, 0);
    auto detector = Graphics::BlackBarDetector::Create({});
    EXPECT_EQ(DetectTimes(*detector, BitmapOf(buffer), 101), (Util::TRect<int>{300, 0, 1620, 1080}));
}

TEST(BlackBar, BlackFrameAndBarsBeyondHalfKeepTheWholeFrame)
{
    auto detector = Graphics::BlackBarDetector::Create({});
    EXPECT_EQ(DetectTimes(*detector, BitmapOf(SolidBuffer(640, 360, 0)), 300), (Util::TRect<int>{0, 0, 640, 360}));

    BlackBarDetectorOptions options;
    options.RowSizeRatio = 0.6f;
    options.HistorySize = 1;
    auto buffer = SolidBuffer(640, 360, Bgra(255, 255, 255));
    FillRect(*buffer, 0, 0, 640, 200, 0);
    detector = Graphics::BlackBarDetector::Create(options);
    EXPECT_EQ(DetectTimes(*detector, BitmapOf(buffer), 1), (Util::TRect<int>{0, 0, 640, 360}));
}

TEST(BlackBar, TenBitThresholdIsFourTimesTheEightBitOne)
{
    // Channel sums of 36 count as black in 10-bit frames with the default threshold 9; 37 does not.
    auto make = [](std::uint32_t channel) {
        auto buffer = SolidBuffer(100, 100, 0x3FFu | (0x3FFu << 10) | (0x3FFu << 20), PixelFormat::RGB10A2);
        FillRect(*buffer, 0, 0, 100, 10, channel | (channel << 10) | (channel << 20));
        return buffer;
    };
    class TenBitBitmap : public BitmapImage {
    public:
        TenBitBitmap() : BitmapImage(nullptr) {}
        PixelFormat GetPixelFormat() override { return PixelFormat::RGB10A2; }
    };
    BlackBarDetectorOptions options;
    options.HistorySize = 1;
    for (auto [channel, expectedTop] : {std::pair{12u, 10}, std::pair{13u, 0}}) {
        auto bitmap = std::make_shared<TenBitBitmap>();
        bitmap->SetPixelBuffer(make(channel));
        auto detector = Graphics::BlackBarDetector::Create(options);
        EXPECT_EQ(DetectTimes(*detector, bitmap, 1).y1, expectedTop) << channel;
    }
}

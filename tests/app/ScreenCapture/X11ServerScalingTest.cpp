// The X11 capture's downsizing in the X server (RENDER) against the exact area mean and the CPU
// downsizer: the frames the analysers get must have the same size and the same colours over areas.
#include "common/app/TestFrames.h"
#include "common/app/X11CaptureProbes.h"
#include "common/app/XTestPattern.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Displays.h"
#include "Source/ScreenCapture/FrameDownsizer.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"
#include "Source/ScreenCapture/X11ServerScaler.h"
#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ScreenCapture;
using corvane::test::AppLogCapture;
using corvane::test::XTestPattern;
using corvane::test::XvfbDisplay;

namespace {

using Fills = std::vector<XTestPattern::Fill>;

constexpr char kNoRenderLine[] = "X11CaptureMethod: the X server offers no RENDER; frames are scaled on the CPU\n";

// A frame copied out of a bitmap or a pixel buffer (both are overwritten by the next capture).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;

    const std::uint8_t* At(int x, int y) const { return &bgra[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Frame CopyOf(const std::uint8_t* pixels, int width, int height, std::uint32_t stride)
{
    Frame frame{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        std::memcpy(&frame.bgra[static_cast<std::size_t>(y) * width * 4], pixels + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 4);
    }
    return frame;
}

Frame CopyOf(Graphics::IBitmap& bitmap)
{
    EXPECT_TRUE(bitmap.Lock());
    std::uint32_t stride;
    int width, height, bpp;
    Graphics::PixelFormat format;
    const std::uint8_t* pixels = bitmap.GetPixels(stride, width, height, format, bpp);
    EXPECT_EQ(format, Graphics::PixelFormat::BGRA);
    Frame frame = CopyOf(pixels, width, height, stride);
    bitmap.Unlock();
    return frame;
}

// Weights of the source cells [0, size) that fall inside each of `count` equal spans covering them.
std::vector<std::vector<std::pair<int, double>>> SpanWeights(int size, int count)
{
    const double span = static_cast<double>(size) / count;
    std::vector<std::vector<std::pair<int, double>>> weights(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double begin = i * span, end = (i + 1) * span;
        for (int cell = static_cast<int>(begin); cell < std::min(size, static_cast<int>(std::ceil(end))); ++cell) {
            const double inside = std::min(end, cell + 1.0) - std::max(begin, static_cast<double>(cell));
            if (inside > 0) {
                weights[static_cast<std::size_t>(i)].emplace_back(cell, inside / span);
            }
        }
    }
    return weights;
}

// The exact area mean: every target pixel is the mean of the source area it covers, partly
// covered pixels weighed by the part inside.
Frame AreaMean(const Frame& source, int targetWidth, int targetHeight)
{
    const auto columns = SpanWeights(source.width, targetWidth);
    const auto rows = SpanWeights(source.height, targetHeight);
    std::vector<float> narrowed(static_cast<std::size_t>(targetWidth) * source.height * 3);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            for (const auto& [cell, weight] : columns[static_cast<std::size_t>(x)]) {
                for (int c = 0; c < 3; ++c) {
                    narrowed[(static_cast<std::size_t>(y) * targetWidth + x) * 3 + c] +=
                        static_cast<float>(weight * source.At(cell, y)[c]);
                }
            }
        }
    }
    Frame target{targetWidth, targetHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(targetWidth) * targetHeight * 4)};
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            std::array<double, 3> sum{};
            for (const auto& [cell, weight] : rows[static_cast<std::size_t>(y)]) {
                for (int c = 0; c < 3; ++c) {
                    sum[c] += weight * narrowed[(static_cast<std::size_t>(cell) * targetWidth + x) * 3 + c];
                }
            }
            std::uint8_t* p = &target.bgra[(static_cast<std::size_t>(y) * targetWidth + x) * 4];
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>(std::lround(std::clamp(sum[c], 0.0, 255.0)));
            }
            p[3] = 0xFF;
        }
    }
    return target;
}

// Largest difference, in 8-bit steps, between the two frames' channel means over blocks of
// side x side pixels (the last row and column of blocks may be smaller).
double LargestBlockMeanDifference(const Frame& a, const Frame& b, int side)
{
    double largest = 0;
    for (int by = 0; by < a.height; by += side) {
        for (int bx = 0; bx < a.width; bx += side) {
            std::array<double, 3> sumA{}, sumB{};
            int count = 0;
            for (int y = by; y < std::min(by + side, a.height); ++y) {
                for (int x = bx; x < std::min(bx + side, a.width); ++x, ++count) {
                    for (int c = 0; c < 3; ++c) {
                        sumA[c] += a.At(x, y)[c];
                        sumB[c] += b.At(x, y)[c];
                    }
                }
            }
            for (int c = 0; c < 3; ++c) {
                largest = std::max(largest, std::abs(sumA[c] - sumB[c]) / count);
            }
        }
    }
    return largest;
}

// Pixels whose colour or opacity differ from 0xRRGGBB by more than one step.
int Mismatches(const Frame& frame, std::uint32_t rgb)
{
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.At(x, y);
            const bool near = std::abs(p[0] - static_cast<int>(rgb & 0xFF)) <= 1 &&
                              std::abs(p[1] - static_cast<int>((rgb >> 8) & 0xFF)) <= 1 &&
                              std::abs(p[2] - static_cast<int>((rgb >> 16) & 0xFF)) <= 1 && p[3] == 0xFF;
            wrong += near ? 0 : 1;
        }
    }
    return wrong;
}

Frame Crop(const Frame& frame, int x1, int y1, int x2, int y2)
{
    return CopyOf(frame.At(x1, y1), x2 - x1, y2 - y1, static_cast<std::uint32_t>(frame.width) * 4);
}

Fills Quadrants(int width, int height)
{
    const int w = width / 2, h = height / 2;
    return {{0, 0, w, h, 0xFF0000}, {w, 0, width - w, h, 0x00FF00}, {0, h, w, height - h, 0x0000FF},
            {w, h, width - w, height - h, 0xFFFFFF}};
}

// Red rising to the right, green rising downwards, blue in a checker of 16-pixel cells.
Fills Gradient(int width, int height)
{
    Fills fills;
    for (int y = 0; y < height; y += 16) {
        for (int x = 0; x < width; x += 16) {
            const std::uint32_t red = static_cast<std::uint32_t>(x * 255 / width);
            const std::uint32_t green = static_cast<std::uint32_t>(y * 255 / height);
            const std::uint32_t blue = ((x / 16 + y / 16) % 2) ? 0xC0 : 0x20;
            fills.push_back({x, y, std::min(16, width - x), std::min(16, height - y), (red << 16) | (green << 8) | blue});
        }
    }
    return fills;
}

// One-pixel white lines on black, every other column: a filter that skips pixels gets the
// areas' brightness wrong.
Fills Stripes(int width, int height)
{
    Fills fills{{0, 0, width, height, 0x000000}};
    for (int x = 0; x < width; x += 2) {
        fills.push_back({x, 0, 1, height, 0xFFFFFF});
    }
    return fills;
}

struct Pattern {
    const char* name;
    std::function<Fills(int, int)> fills;
};

const std::vector<Pattern>& Patterns()
{
    static const std::vector<Pattern> patterns = {
        {"solid", [](int w, int h) { return Fills{{0, 0, w, h, 0x3080C0}}; }},
        {"quadrants", Quadrants},
        {"gradient", Gradient},
        {"stripes", Stripes},
    };
    return patterns;
}

struct ScreenSize {
    int width;
    int height;
    int targetWidth;
    int targetHeight;
};

class X11ServerScaling : public ::testing::TestWithParam<ScreenSize> {
protected:
    void StartServer(int width, int height, std::vector<std::string> extraArguments = {})
    {
        ASSERT_TRUE(server.start({width, height, 24, std::move(extraArguments)})) << server.serverOutput();
        pattern = std::make_unique<XTestPattern>(server.name());
        ASSERT_TRUE(pattern->ok());
    }

    // The whole screen grabbed at full size.
    Frame FullSize(X11CaptureMethod& fullSize)
    {
        int error = -1;
        auto full = corvane::test::FreshX11Frame(fullSize, error, {}, false);
        EXPECT_EQ(error, None);
        return full ? CopyOf(*full) : Frame{};
    }

    Frame ShrunkOnTheCpu(const Frame& full)
    {
        int targetWidth, targetHeight;
        FrameDownsizer::TargetSize(full.width, full.height, targetWidth, targetHeight);
        auto shrunk = downsizer.Downsize(full.bgra.data(), full.width, full.height,
                                         static_cast<std::uint32_t>(full.width) * 4, targetWidth, targetHeight);
        if (!shrunk) {
            ADD_FAILURE() << "the CPU downsizer gave no frame";
            return {};
        }
        return CopyOf(shrunk->Data(), shrunk->Width(), shrunk->Height(), shrunk->Stride());
    }

    Frame Downsized(X11CaptureMethod& method, Util::TRect<int> zone = {})
    {
        int error = -1;
        auto frame = corvane::test::FreshX11Frame(method, error, zone, true);
        EXPECT_EQ(error, None);
        return frame ? CopyOf(*frame) : Frame{};
    }

    XvfbDisplay server;
    std::unique_ptr<XTestPattern> pattern;
    FrameDownsizer downsizer;
};

}  // namespace

TEST(X11ServerScalerPasses, FactorsFromNineTenthsUnderTwoAreHalvedFirst)
{
    struct Case {
        int width, height, targetWidth, targetHeight, passes;
    };
    for (const Case& c : std::vector<Case>{{1920, 1080, 1024, 576, 1},
                                           {1080, 1920, 576, 1024, 1},
                                           {1940, 1091, 1024, 576, 1},
                                           {1950, 1097, 1024, 576, 2},
                                           {2049, 1153, 1024, 576, 2},
                                           {3840, 2160, 1024, 576, 2},
                                           {4094, 2303, 1024, 576, 3},
                                           {7680, 4320, 1024, 576, 3}}) {
        EXPECT_EQ(X11ServerScaler::PassCount(c.width, c.height, c.targetWidth, c.targetHeight), c.passes)
            << c.width << "x" << c.height;
    }
}

TEST_P(X11ServerScaling, AreaAveragesMatchTheExactMeanAndTheCpuDownsizer)
{
    const ScreenSize size = GetParam();
    StartServer(size.width, size.height);
    AppLogCapture log;
    X11CaptureMethod method(nullptr, server.name());
    X11CaptureMethod fullSize(nullptr, server.name());
    ASSERT_EQ(method.SetDisplay(Util::Display{}), None);
    ASSERT_EQ(fullSize.SetDisplay(Util::Display{}), None);
    method.Start();
    fullSize.Start();

    for (const Pattern& p : Patterns()) {
        SCOPED_TRACE(p.name);
        pattern->paint(p.fills(size.width, size.height));
        const Frame full = FullSize(fullSize);
        const Frame cpu = ShrunkOnTheCpu(full);
        const Frame scaled = Downsized(method);
        ASSERT_EQ(scaled.width, size.targetWidth);
        ASSERT_EQ(scaled.height, size.targetHeight);
        ASSERT_EQ(cpu.width, scaled.width);
        ASSERT_EQ(cpu.height, scaled.height);
        const Frame exact = AreaMean(full, scaled.width, scaled.height);
        // Over every 16 x 16 target pixels the server's frame keeps the area's colour within 3
        // steps (the one-pixel stripes at the odd sizes come closest). The CPU downsizer may place
        // an edge half a target pixel off (its blocks are whole pixels), so the two are compared
        // over 64 x 64 target pixels.
        EXPECT_LE(LargestBlockMeanDifference(scaled, exact, 16), 3.0);
        EXPECT_LE(LargestBlockMeanDifference(scaled, cpu, 64), 3.0);
        if (std::string(p.name) == "solid") {
            EXPECT_EQ(Mismatches(scaled, 0x3080C0), 0) << "every pixel keeps the colour, opaque";
        }
    }
    EXPECT_EQ(log.Count(kNoRenderLine), 0) << "the server scaled";
}

INSTANTIATE_TEST_SUITE_P(Sizes, X11ServerScaling,
                         ::testing::Values(ScreenSize{1920, 1080, 1024, 576}, ScreenSize{3840, 2160, 1024, 576},
                                           ScreenSize{2049, 1153, 1024, 576},
                                           ScreenSize{1950, 1097, 1023, 576}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(X11ServerScaling, ServerWithoutRenderIsScaledOnTheCpuAfterOneLogLine)
{
    StartServer(1920, 1080, {"-extension", "RENDER"});
    const Fills quadrants = Quadrants(1920, 1080);
    pattern->paint(quadrants);
    AppLogCapture log;
    X11CaptureMethod method(nullptr, server.name());
    ASSERT_EQ(method.SetDisplay(Util::Display{}), None);
    method.Start();
    for (int frame = 0; frame < 3; ++frame) {
        const Frame scaled = Downsized(method);
        ASSERT_EQ(scaled.width, 1024);
        ASSERT_EQ(scaled.height, 576);
        const std::uint8_t* topLeft = scaled.At(100, 100);
        const std::uint8_t* bottomRight = scaled.At(900, 500);
        EXPECT_EQ(std::vector<int>(topLeft, topLeft + 4), (std::vector<int>{0, 0, 255, 255}));
        EXPECT_EQ(std::vector<int>(bottomRight, bottomRight + 4), (std::vector<int>{255, 255, 255, 255}));
    }
    EXPECT_EQ(log.Count(kNoRenderLine), 1);
}

TEST_F(X11ServerScaling, DisplayAndZoneSizeChangesRemakeTheScaling)
{
    StartServer(3840, 2160);
    pattern->paint({{0, 0, 2560, 1440, 0xFF0000}, {2560, 0, 1280, 2160, 0x0000FF}, {0, 1440, 2560, 720, 0x00FF00}});
    ASSERT_TRUE(server.setMonitors({{"BIG", 0, 0, 2560, 1440}}));
    X11CaptureMethod method(nullptr, server.name());
    const auto setDisplay = [&] {
        setenv("DISPLAY", server.name().c_str(), 1);
        std::vector<Util::Display> displays;
        Util::GetDisplays(displays);
        ASSERT_EQ(displays.size(), 1u);
        ASSERT_EQ(method.SetDisplay(displays[0]), None);
    };
    setDisplay();
    method.Start();
    Frame frame = Downsized(method);
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 576);
    EXPECT_EQ(Mismatches(frame, 0xFF0000), 0);

    // The display becomes a 1920 x 2160 one at the right (the application applies the display
    // list again): new size, new origin.
    ASSERT_TRUE(server.setMonitors({{"TALL", 1920, 0, 1920, 2160}}));
    setDisplay();
    frame = Downsized(method);
    ASSERT_EQ(frame.width, 910);
    ASSERT_EQ(frame.height, 1024);
    // x 1920-2560 (target 0-303) is red above y 1440 (target 682), x 2560-3840 is blue.
    EXPECT_EQ(Mismatches(Crop(frame, 0, 0, 300, 680), 0xFF0000), 0);
    EXPECT_EQ(Mismatches(Crop(frame, 306, 0, 910, 1024), 0x0000FF), 0);

    // A zone of that display small enough to need no scaling, then a larger one again.
    frame = Downsized(method, {0, 0, 800, 600});
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    frame = Downsized(method, {640, 1440, 1920, 2160});
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 576);
    EXPECT_EQ(Mismatches(frame, 0x0000FF), 0);
}

#include "common/app/TestFrames.h"

#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/IPixelFilter.h"
#include "Source/Graphics/PixelSampler.h"
#include "Source/Graphics/TrimeanData.h"

#include <limits>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Graphics;
using corvane::test::AppLogCapture;
using corvane::test::BitmapOf;
using corvane::test::Bgra;
using corvane::test::FillRect;
using corvane::test::SolidBuffer;

namespace {

std::shared_ptr<TrimeanData> RedSamples(std::initializer_list<std::uint32_t> values, int bitDepth = 8)
{
    auto data = std::make_shared<TrimeanData>();
    data->descriptor.bitDepth = bitDepth;
    data->descriptor.levels = bitDepth == 8 ? 256 : 1024;
    for (std::uint32_t v : values) {
        data->histogram[0][v] += 1;
        data->histogram[1][0] += 1;
        data->histogram[2][0] += 1;
        data->sum[0] += v;
        data->count += 1;
    }
    return data;
}

std::shared_ptr<PixelBuffer> NoiseBuffer(int width, int height, PixelFormat format)
{
    auto buffer = PixelBuffer::Create(width, height, format);
    std::uint32_t state = 7;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(buffer->Row(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = state;
        }
    }
    return buffer;
}

// The accumulator of the whole of `buffer` as the grid analysis must fill it: the pixels at the
// positions of the column-by-column grid walk.
std::shared_ptr<TrimeanData> GridSamplesOf(PixelBuffer& buffer, std::uint32_t budget)
{
    auto data = std::make_shared<TrimeanData>();
    data->descriptor = PixelFormatDescriptor::For(buffer.Format());
    const PixelFormatDescriptor& d = data->descriptor;
    PixelSampler sampler;
    sampler.Init(false, static_cast<unsigned>(buffer.Width()), static_cast<unsigned>(buffer.Height()), budget);
    unsigned x, y, count;
    while (sampler.NextGrid(x, y, count)) {
        const std::uint32_t word = reinterpret_cast<const std::uint32_t*>(buffer.Row(static_cast<int>(y)))[x];
        const std::uint32_t channels[3] = {(word & static_cast<std::uint32_t>(d.redMask)) >> d.redShift,
                                           (word & static_cast<std::uint32_t>(d.greenMask)) >> d.greenShift,
                                           (word & static_cast<std::uint32_t>(d.blueMask)) >> d.blueShift};
        for (int channel = 0; channel < 3; ++channel) {
            data->histogram[channel][channels[channel]] += 1;
            data->sum[channel] += channels[channel];
        }
        data->count += 1;
    }
    return data;
}

void ExpectSameSamples(const TrimeanData& actual, const TrimeanData& expected, std::uint32_t times)
{
    for (int channel = 0; channel < 3; ++channel) {
        for (int level = 0; level < 1024; ++level) {
            ASSERT_EQ(actual.histogram[channel][level], times * expected.histogram[channel][level])
                << "channel " << channel << ", level " << level;
        }
        EXPECT_EQ(actual.sum[channel], times * expected.sum[channel]) << channel;
    }
    EXPECT_EQ(actual.count, times * expected.count);
}

std::vector<AnalyzedArea> Areas(std::initializer_list<AreaRect> rects)
{
    std::vector<AnalyzedArea> areas;
    for (const auto& r : rects) {
        areas.emplace_back(r);
    }
    return areas;
}

}  // namespace

TEST(Trimean, QuantileTable)
{
    struct Case {
        std::initializer_list<std::uint32_t> samples;
        std::uint32_t trimean;
        std::uint32_t mean;
    };
    const Case cases[] = {
        {{77}, 77, 77},                    // N = 1: every quantile is the sample
        {{10, 20, 30, 40}, 25, 25},        // Q1 15, Q2 25, Q3 35
        {{10, 40}, 20, 25},                // Q1 averages with bin 0: 5, Q2 = Q3 = 25
        {{10, 10, 10, 10}, 10, 10},        // one bin: no lower bin to average with below rank k
        {{0, 100, 200}, 100, 100},         // odd N: ranks 0, 1, 2 stay
        {{255, 255, 0, 0, 0}, 64, 102},   // ranks 1, 2, 3: Q1 = Q2 = 0, Q3 = 255
    };
    BitmapAnalyser analyser;
    for (const auto& c : cases) {
        const auto [trimean, mean] = analyser.ComputeTrimean(RedSamples(c.samples));
        EXPECT_EQ(trimean.r, c.trimean) << c.samples.size() << " samples from " << *c.samples.begin();
        EXPECT_EQ(mean.r, c.mean);
        EXPECT_EQ(trimean.a, 0u);
        EXPECT_EQ(trimean.bitDepth, 8u);
    }
    const auto [black, blackMean] = analyser.ComputeTrimean(std::make_shared<TrimeanData>());
    EXPECT_EQ(black, (Color{0, 0, 0, 0, 8}));
    EXPECT_EQ(blackMean, (Color{0, 0, 0, 0, 8}));
}

// Once the results are taken the counts are cleared, up to the highest level holding one; Zero
// then clears only the levels still marked in use, so none beyond them may hold a count.
TEST(Trimean, ClearCountsLeavesNoCountBeyondTheLevelsInUse)
{
    struct Case {
        const char* what;
        std::shared_ptr<TrimeanData> data;
        std::uint32_t recount;  // what `count` says instead, when not 0
    };
    const Case cases[] = {
        {"8-bit samples", RedSamples({3, 200, 255, 255}), 0},
        {"10-bit samples up to the top level", RedSamples({0, 512, 1023}, 10), 0},
        {"no samples", std::make_shared<TrimeanData>(), 0},
        {"more counts than samples", RedSamples({10, 20, 30}), 2},
        {"fewer counts than samples", RedSamples({10, 20}), 3},
    };
    for (const auto& c : cases) {
        if (c.recount != 0) {
            c.data->count = c.recount;
        }
        c.data->ClearCounts();
        for (const auto& channel : c.data->histogram) {
            for (std::uint32_t level = c.data->levelsInUse; level < 1024; ++level) {
                ASSERT_EQ(channel[level], 0u) << c.what << ", level " << level;
            }
        }
    }
    auto cleared = RedSamples({7, 99});
    cleared->ClearCounts();
    EXPECT_EQ(cleared->levelsInUse, 0u) << "consistent counts leave Zero nothing to clear";
}

TEST(Trimean, SetResultNormalisesAndShiftsThePreviousColours)
{
    BitmapAnalyser analyser;
    AnalyzedArea area;
    analyser.SetResult(area, {Color{255, 0, 51, 0, 8}, Color{1023, 0, 0, 0, 10}});
    EXPECT_EQ(area.trimeanColor, (AreaColor{1.0f, 0.0f, 0.2f, 0.0f, 1}));
    EXPECT_EQ(area.meanColor, (AreaColor{1.0f, 0.0f, 0.0f, 0.0f, 1}));
    EXPECT_EQ(area.previousTrimeanColor, (AreaColor{0, 0, 0, 0, 1}));
    analyser.SetResult(area, {Color{255, 0, 51, 0, 8}, Color{1023, 0, 0, 0, 10}});
    EXPECT_EQ(area.previousTrimeanColor, area.trimeanColor);
    EXPECT_EQ(area.previousMeanColor, area.meanColor);
    analyser.SetResult(area, analyser.ComputeTrimean(std::make_shared<TrimeanData>()));
    EXPECT_EQ(area.trimeanColor, (AreaColor{0, 0, 0, 0, 1}));
}

TEST(Trimean, ChannelOrderFollowsThePixelFormat)
{
    // Bytes 64, 128, 255, 0 in memory.
    const std::uint32_t word = 64u | (128u << 8) | (255u << 16);
    struct Case {
        PixelFormat format;
        AreaColor expected;
    };
    for (const Case c : {Case{PixelFormat::BGRA, {1.0f, 128 / 255.0f, 64 / 255.0f, 0, 1}},
                         Case{PixelFormat::RGBA, {64 / 255.0f, 128 / 255.0f, 1.0f, 0, 1}}}) {
        auto bitmap = BitmapOf(SolidBuffer(60, 40, word, c.format));
        auto analyser = BitmapAnalyser::Create({});
        auto areas = Areas({{0, 0, 1, 1}});
        analyser->Analyze(bitmap, areas, {true, false});
        EXPECT_EQ(areas[0].trimeanColor, c.expected) << static_cast<int>(c.format);
        EXPECT_EQ(areas[0].meanColor, c.expected);
        EXPECT_FALSE(bitmap->IsLocked());
    }
}

TEST(Trimean, AreasSampleOnlyTheirPartOfTheView)
{
    auto buffer = SolidBuffer(400, 200, Bgra(255, 0, 0));
    FillRect(*buffer, 200, 0, 400, 200, Bgra(0, 0, 255));
    FillRect(*buffer, 0, 100, 200, 200, Bgra(0, 255, 0));
    auto bitmap = BitmapOf(buffer);
    auto analyser = BitmapAnalyser::Create({});
    auto areas = Areas({{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 1}, {0, 0.5f, 0.5f, 1}, {0.25f, 0, 0.75f, 0.5f}});
    for (bool random : {true, false}) {
        for (bool async : {false, true}) {
            analyser->Analyze(bitmap, areas, {random, async});
            EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 0, 0, 0, 1}));
            EXPECT_EQ(areas[1].trimeanColor, (AreaColor{0, 0, 1, 0, 1}));
            EXPECT_EQ(areas[2].trimeanColor, (AreaColor{0, 1, 0, 0, 1}));
            // Half red, half blue: the mean sits between, as does the trimean of each channel.
            EXPECT_NEAR(areas[3].meanColor.r, 0.5f, 0.1f);
            EXPECT_NEAR(areas[3].meanColor.b, 0.5f, 0.1f);
        }
    }
}

TEST(Trimean, ParallelAndSerialAnalysisGiveTheSameColours)
{
    auto buffer = SolidBuffer(1024, 576, 0);
    for (int y = 0; y < 576; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(buffer->Row(y));
        for (int x = 0; x < 1024; ++x) {
            row[x] = Bgra(x * 7 % 256, y * 3 % 256, (x ^ y) % 256);
        }
    }
    auto bitmap = BitmapOf(buffer);
    std::vector<AnalyzedArea> serial;
    for (int i = 0; i < 14; ++i) {
        serial.emplace_back(AreaRect{i / 14.0f, 0.1f, (i + 1) / 14.0f, 0.9f});
    }
    auto parallel = serial;
    // A budget large enough to be split over the worker threads.
    BitmapAnalyserSettings settings;
    settings.maxSamples = 200000;
    ASSERT_TRUE(BitmapAnalyser::PaysToSplit(serial.size(), settings.maxSamples));
    BitmapAnalyser::Create(settings)->Analyze(bitmap, serial, {true, false});
    BitmapAnalyser::Create(settings)->Analyze(bitmap, parallel, {true, true});
    for (std::size_t i = 0; i < serial.size(); ++i) {
        EXPECT_EQ(serial[i].trimeanColor, parallel[i].trimeanColor) << i;
        EXPECT_EQ(serial[i].meanColor, parallel[i].meanColor) << i;
    }
}

TEST(Trimean, GridAnalysisCountsExactlyThePixelsAtTheGridPositions)
{
    constexpr int kWidth = 97;
    constexpr int kHeight = 61;
    for (PixelFormat format : {PixelFormat::BGRA, PixelFormat::RGBA}) {
        auto buffer = NoiseBuffer(kWidth, kHeight, format);
        auto bitmap = BitmapOf(buffer);
        // The whole view is one area: its budget is the setting, capped at the interior pixels.
        for (int maxSamples : {1, 500, 5000, 100000}) {
            SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << ", " << maxSamples);
            const auto budget = static_cast<std::uint32_t>(std::min(maxSamples, (kWidth - 2) * (kHeight - 2)));
            const auto expected = GridSamplesOf(*buffer, budget);
            BitmapAnalyserSettings settings;
            settings.maxSamples = maxSamples;
            auto analyser = BitmapAnalyser::Create(settings);

            auto areas = Areas({{0, 0, 1, 1}});
            analyser->Analyze(bitmap, areas, {false, false});
            AnalyzedArea reference;
            analyser->SetResult(reference, analyser->ComputeTrimean(expected));
            EXPECT_EQ(areas[0].trimeanColor, reference.trimeanColor);
            EXPECT_EQ(areas[0].meanColor, reference.meanColor);

            // Into accumulators, serially and on the worker threads, two areas adding into one
            // accumulator at once in the latter.
            auto accumulator = std::make_shared<TrimeanData>();
            std::vector<std::shared_ptr<TrimeanData>> data{accumulator};
            analyser->Analyze(bitmap, Areas({{0, 0, 1, 1}}), {false, false}, data);
            ExpectSameSamples(*accumulator, *expected, 1);
            data = {accumulator, accumulator};
            analyser->Analyze(bitmap, Areas({{0, 0, 1, 1}, {0, 0, 1, 1}}), {false, true}, data);
            ExpectSameSamples(*accumulator, *expected, 3);
        }
    }
}

// An area over a red | green edge, x 0.35 to 0.65 of a frame split at 0.5, holds as many red
// pixels as green ones, yet its grid analysis reads about 55 % red. The grid starts on the area's
// left edge and steps by one cell to the right; the budget runs out (or the next column would
// leave the area) before a column lands within a cell of the right edge, so the right-most
// cell's width of the area is never read and the sampled share leans to the left. The same
// holds for the full-size frame and for the shrunk frame the capture hands on.
TEST(Trimean, GridOverAnEdgeLeansToTheAreasLeftSide)
{
    const AreaRect rect{0.35f, 0.0f, 0.65f, 0.2f};
    struct Case {
        int width;
        int height;
        unsigned lastColumn;    // x of the right-most grid column inside the area
        float sampledRedShare;  // share of the grid positions left of the edge
    };
    for (const Case& c : {Case{1920, 1080, 550, 165.0f / 299}, Case{1024, 576, 293, 165.0f / 299}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto buffer = SolidBuffer(c.width, c.height, Bgra(255, 0, 0));
        FillRect(*buffer, c.width / 2, 0, c.width, c.height, Bgra(0, 255, 0));

        const auto left = static_cast<unsigned>(rect.x1 * static_cast<float>(c.width));
        const auto width = static_cast<unsigned>((rect.x2 - rect.x1) * static_cast<float>(c.width));
        const auto height = static_cast<unsigned>((rect.y2 - rect.y1) * static_cast<float>(c.height));
        const unsigned edge = static_cast<unsigned>(c.width / 2) - left;
        // The area's own pixels are half red, half green (to one column).
        EXPECT_NEAR(static_cast<float>(edge) / static_cast<float>(width), 0.5f, 1.0f / static_cast<float>(width));

        const auto budget = static_cast<unsigned>(
            5000.0f * (static_cast<float>(width * height) / static_cast<float>(c.width * c.height)));
        PixelSampler sampler;
        sampler.Init(false, width, height, budget);
        unsigned x, y, count;
        unsigned red = 0;
        unsigned positions = 0;
        unsigned rightMost = 0;
        while (sampler.NextGrid(x, y, count)) {
            red += x < edge ? 1 : 0;
            ++positions;
            rightMost = std::max(rightMost, x);
        }
        EXPECT_EQ(rightMost, c.lastColumn) << "of an area " << width << " wide";
        EXPECT_FLOAT_EQ(static_cast<float>(red) / static_cast<float>(positions), c.sampledRedShare);

        auto areas = Areas({rect});
        BitmapAnalyser::Create({})->Analyze(BitmapOf(buffer), areas, {false, false});
        EXPECT_NEAR(areas[0].meanColor.r, c.sampledRedShare, 1.0f / 255);
        EXPECT_NEAR(areas[0].meanColor.g, 1.0f - c.sampledRedShare, 1.0f / 255);
        // 55:45 rather than 50:50: the mean red is 13 levels of 255 above the middle.
        EXPECT_NEAR((areas[0].meanColor.r - 0.5f) * 255.0f, 13.0f, 1.0f);
    }
}

TEST(Trimean, SampleBudgetIsTheAreasShareOfTheView)
{
    class CountingFilter : public IPixelFilter {
    public:
        bool Reject(unsigned, unsigned, unsigned) override
        {
            ++seen;
            return false;
        }
        int seen = 0;
    };
    auto bitmap = BitmapOf(SolidBuffer(1000, 500, Bgra(1, 2, 3)));
    auto analyser = BitmapAnalyser::Create({});
    struct Case {
        AreaRect rect;
        int maxSamples;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, 5000, 5000},
        {{0, 0, 0.5f, 0.5f}, 5000, 1250},
        {{0, 0, 0.1f, 0.01f}, 5000, 5},            // 100 x 5: share 5, interior 98 x 3
        {{0, 0, 0.004f, 0.01f}, 1000000, 6},     // 4 x 5: capped at the 2 x 3 interior pixels
        {{0, 0, 1, 1}, 0, 1},                    // SetMaxSamples(0) stores 1
    };
    for (const auto& c : cases) {
        analyser->SetMaxSamples(c.maxSamples);
        auto filter = std::make_shared<CountingFilter>();
        auto areas = Areas({c.rect});
        areas[0].pixelFilter = filter;
        analyser->Analyze(bitmap, areas, {true, false});
        EXPECT_EQ(filter->seen, c.expected) << c.rect.x2 << " x " << c.rect.y2 << " of " << c.maxSamples;
    }
    EXPECT_EQ(analyser->GetMaxSamples(), 1);
}

TEST(Trimean, RejectedPixelsAreLeftOut)
{
    class RejectRed : public IPixelFilter {
    public:
        bool Reject(unsigned r, unsigned, unsigned) override { return r > 128; }
    };
    auto buffer = SolidBuffer(100, 100, Bgra(255, 0, 0));
    FillRect(*buffer, 0, 50, 100, 100, Bgra(0, 0, 255));
    auto areas = Areas({{0, 0, 1, 1}});
    areas[0].pixelFilter = std::make_shared<RejectRed>();
    BitmapAnalyser::Create({})->Analyze(BitmapOf(buffer), areas, {false, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0, 0, 1, 0, 1}));
}

TEST(Trimean, TooSmallViewsAndAreas)
{
    AppLogCapture log;
    auto analyser = BitmapAnalyser::Create({});
    std::vector<AnalyzedArea> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.emplace_back(AreaRect{0, 0, 1, 1});
        twelve.back().trimeanColor = {0.5f, 0.5f, 0.5f, 0, 1};
    }
    auto bitmap = BitmapOf(SolidBuffer(400, 30, Bgra(255, 255, 255)));
    analyser->Analyze(bitmap, twelve, {true, false});
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Trying to analyze a bitmap with a view too small: w:400 h:30\n"}));
    EXPECT_EQ(twelve[0].trimeanColor, (AreaColor{0.5f, 0.5f, 0.5f, 0, 1}));
    EXPECT_FALSE(bitmap->IsLocked());

    auto narrow = Areas({{0, 0, 0.02f, 1}, {0.5f, 0, 1, 1}});
    narrow[0].trimeanColor = {1, 1, 1, 0, 1};
    analyser->Analyze(BitmapOf(SolidBuffer(100, 100, Bgra(255, 255, 255))), narrow, {true, false});
    EXPECT_EQ(narrow[0].trimeanColor, (AreaColor{0, 0, 0, 0, 1})) << "a 2 x 100 area turns black";
    EXPECT_EQ(narrow[1].trimeanColor, (AreaColor{1, 1, 1, 0, 1}));

    // Coordinates that are not numbers (an area computed from an empty display) make an empty area,
    // never a pixel position out of range.
    const float undefinedCoordinate = std::numeric_limits<float>::quiet_NaN();
    auto undefined = Areas({{undefinedCoordinate, 0, undefinedCoordinate, 1}});
    undefined[0].trimeanColor = {1, 1, 1, 0, 1};
    analyser->Analyze(BitmapOf(SolidBuffer(100, 100, Bgra(255, 255, 255))), undefined, {true, false});
    EXPECT_EQ(undefined[0].trimeanColor, (AreaColor{0, 0, 0, 0, 1}));
}

TEST(Trimean, LockedBitmapStaysLockedAndFailedLockLeavesAreas)
{
    auto buffer = SolidBuffer(50, 50, Bgra(255, 255, 255));
    auto bitmap = BitmapOf(buffer);
    auto analyser = BitmapAnalyser::Create({});
    auto areas = Areas({{0, 0, 1, 1}});
    ASSERT_TRUE(bitmap->Lock());
    analyser->Analyze(bitmap, areas, {true, false});
    EXPECT_TRUE(bitmap->IsLocked());
    bitmap->Unlock();
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 1, 1, 0, 1}));

    buffer->SetRefuseLock(true);
    AppLogCapture log;
    auto untouched = Areas({{0, 0, 1, 1}});
    analyser->Analyze(bitmap, untouched, {true, false});
    EXPECT_EQ(untouched[0].previousTrimeanColor, (AreaColor{0, 0, 0, 0, 1}));
    EXPECT_EQ(untouched[0].trimeanColor, (AreaColor{0, 0, 0, 0, 1}));
}

TEST(Trimean, LetterboxNarrowsTheViewUnlessAManualZoneIsSet)
{
    auto buffer = SolidBuffer(640, 360, Bgra(0, 255, 0));
    FillRect(*buffer, 0, 0, 640, 60, 0);
    FillRect(*buffer, 0, 300, 640, 360, 0);
    auto bitmap = BitmapOf(buffer);
    Util::TRect<int> zone{0, 0, 0, 0};
    BitmapAnalyserSettings settings;
    BlackBarDetectorOptions bars;
    bars.HistorySize = 1;
    settings.blackBars = bars;
    settings.captureZone = [&zone] { return zone; };
    auto analyser = BitmapAnalyser::Create(settings);
    auto areas = Areas({{0, 0, 1, 0.1f}});

    zone = {10, 10, 100, 100};
    analyser->Analyze(bitmap, areas, {true, false});
    EXPECT_EQ(bitmap->GetView(), (Util::TRect<int>{0, 0, 640, 360}));
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0, 0, 0, 0, 1})) << "top band is the black bar";

    zone = {0, 0, 0, 0};
    analyser->Analyze(bitmap, areas, {true, false});
    EXPECT_EQ(bitmap->GetView(), (Util::TRect<int>{0, 60, 640, 300}));
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0, 1, 0, 0, 1})) << "top band of the picture";
}

TEST(Trimean, AccumulatingOverloadAddsWithoutClearing)
{
    auto bitmap = BitmapOf(SolidBuffer(100, 100, Bgra(200, 100, 50)));
    auto analyser = BitmapAnalyser::Create({});
    auto areas = Areas({{0, 0, 1, 1}, {0, 0, 0.01f, 1}});
    std::vector<std::shared_ptr<TrimeanData>> data{std::make_shared<TrimeanData>(), std::make_shared<TrimeanData>()};
    analyser->SetMaxSamples(100);
    analyser->Analyze(bitmap, areas, {true, false}, data);
    analyser->Analyze(bitmap, areas, {false, true}, data);
    EXPECT_EQ(data[0]->count, 200u);
    EXPECT_EQ(data[0]->histogram[0][200], 200u);
    EXPECT_EQ(data[0]->sum[2], 200u * 50u);
    EXPECT_EQ(data[1]->count, 0u) << "a 1-pixel-wide area is skipped";
    EXPECT_FALSE(bitmap->IsLocked());

    std::vector<std::shared_ptr<TrimeanData>> wrongSize{std::make_shared<TrimeanData>()};
    analyser->Analyze(bitmap, areas, {true, false}, wrongSize);
    EXPECT_EQ(wrongSize[0]->count, 0u);
}

#include "common/app/TestFrames.h"

#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/GraphicsDriver.h"
#include "Source/Graphics/MultiBitmapAnalyzer.h"

#include <gtest/gtest.h>

using namespace Graphics;
using corvane::test::BitmapOf;
using corvane::test::Bgra;
using corvane::test::FillRect;
using corvane::test::SolidBuffer;

namespace {

Util::Display DisplayAt(int x1, int y1, int x2, int y2, const wchar_t* identifier)
{
    Util::Display display;
    display.bounds = {x1, y1, x2, y2};
    display.width = x2 - x1;
    display.height = y2 - y1;
    display.identifier = identifier;
    return display;
}

class MultiBitmap : public ::testing::Test {
protected:
    std::shared_ptr<MultiBitmapAnalyzer> MakeAnalyzer(std::shared_ptr<IGraphicsDriver> driver = nullptr)
    {
        return MultiBitmapAnalyzer::Create(
            [this]() -> std::shared_ptr<IBitmapAnalyser> {
                ++analysersMade;
                BitmapAnalyserSettings settings;
                settings.blackBars = BlackBarDetectorOptions{};
                auto analyser = BitmapAnalyser::Create(settings);
                analysers.push_back(analyser);
                return analyser;
            },
            driver);
    }

    static std::vector<AnalyzedArea> Areas(std::initializer_list<AreaRect> rects)
    {
        std::vector<AnalyzedArea> areas;
        for (const auto& r : rects) {
            areas.emplace_back(r);
        }
        return areas;
    }

    static std::vector<AreaRect> Pieces(const std::vector<AnalyzedArea>& areas)
    {
        std::vector<AreaRect> rects;
        for (const auto& a : areas) {
            rects.push_back(a.rect);
        }
        return rects;
    }

    int analysersMade = 0;
    std::vector<std::shared_ptr<BitmapAnalyser>> analysers;
    // Left half red, right half blue.
    std::shared_ptr<IBitmap> left = [] {
        auto buffer = SolidBuffer(192, 108, Bgra(255, 0, 0));
        FillRect(*buffer, 96, 0, 192, 108, Bgra(0, 0, 255));
        return BitmapOf(buffer);
    }();
    std::shared_ptr<IBitmap> green = BitmapOf(SolidBuffer(192, 108, Bgra(0, 255, 0)));
};

}  // namespace

TEST_F(MultiBitmap, OneDisplayHalfAreaSeesOnlyItsHalf)
{
    auto analyzer = MakeAnalyzer();
    auto areas = Areas({{0, 0, 0.5f, 1}, {0.5f, 0, 1, 1}});
    analyzer->Analyze({{DisplayAt(0, 0, 1920, 1080, L"a"), left}}, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 0, 0, 0, 1}));
    EXPECT_EQ(areas[1].trimeanColor, (AreaColor{0, 0, 1, 0, 1}));
    std::vector<std::vector<AnalyzedArea>> pieces;
    analyzer->GetDisplayAreas(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(Pieces(pieces[0]), (std::vector<AreaRect>{{0, 0, 0.5f, 1}, {0.5f, 0, 1, 1}}));
}

TEST_F(MultiBitmap, AreasAreSplitAcrossDisplaysIntoOneAccumulator)
{
    auto analyzer = MakeAnalyzer();
    // Piece (0.5, 0, 1, 1) of the first display is blue, piece (0, 0, 0.5, 1) of the second green;
    // an area touching only the first display's edge gets a zero-width piece there.
    auto areas = Areas({{0.25f, 0, 0.75f, 1}, {0.5f, 0, 0.6f, 1}, {0, 0, 0.25f, 1}});
    const std::vector<DisplayFrame> displays{{DisplayAt(0, 0, 1920, 1080, L"a"), left},
                                             {DisplayAt(1920, 0, 3840, 1080, L"b"), green}};
    analyzer->Analyze(displays, areas, {true, false});
    std::vector<std::vector<AnalyzedArea>> pieces;
    analyzer->GetDisplayAreas(pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Pieces(pieces[0]), (std::vector<AreaRect>{{0.5f, 0, 1, 1}, {1, 0, 1, 1}, {0, 0, 0.5f, 1}}));
    ASSERT_EQ(pieces[1].size(), 2u);
    EXPECT_EQ(pieces[1][0].rect, (AreaRect{0, 0, 0.5f, 1}));
    EXPECT_NEAR(pieces[1][1].rect.x2, 0.2f, 1e-5f);

    // Equal budgets on both sides: half blue and half green samples.
    EXPECT_NEAR(areas[0].meanColor.b, 0.5f, 0.02f);
    EXPECT_NEAR(areas[0].meanColor.g, 0.5f, 0.02f);
    EXPECT_EQ(areas[0].meanColor.r, 0.0f);
    EXPECT_EQ(areas[1].trimeanColor, (AreaColor{0, 1, 0, 0, 1}));
    EXPECT_EQ(areas[2].trimeanColor, (AreaColor{1, 0, 0, 0, 1}));
}

TEST_F(MultiBitmap, AreaOutsideEveryDisplayTurnsBlack)
{
    auto analyzer = MakeAnalyzer();
    // Two displays on a diagonal: the bounding box's upper right quarter holds none.
    auto areas = Areas({{0, 0, 1, 1}, {0.6f, 0, 1, 0.4f}});
    areas[1].trimeanColor = {1, 1, 1, 0, 1};
    analyzer->Analyze({{DisplayAt(0, 0, 100, 100, L"a"), green}, {DisplayAt(100, 100, 200, 200, L"b"), green}},
                      areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0, 1, 0, 0, 1}));
    EXPECT_EQ(areas[1].trimeanColor, (AreaColor{0, 0, 0, 0, 1}));
    std::vector<std::vector<AnalyzedArea>> pieces;
    analyzer->GetDisplayAreas(pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 1u);
    EXPECT_EQ(pieces[1].size(), 1u);
}

TEST_F(MultiBitmap, RebuildsOnIdentifierChangeOrMarkDirtyOnly)
{
    auto driver = std::make_shared<GraphicsDriver>();
    auto analyzer = MakeAnalyzer(driver);
    auto areas = Areas({{0, 0, 0.5f, 1}});
    analyzer->Analyze({{DisplayAt(0, 0, 1920, 1080, L"a"), left}}, areas, {true, false});
    areas[0].rect = {0.5f, 0, 1, 1};
    analyzer->Analyze({{DisplayAt(0, 0, 1920, 1080, L"a"), left}}, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 0, 0, 0, 1})) << "old pieces without MarkDirty";
    EXPECT_EQ(areas[0].previousTrimeanColor, areas[0].trimeanColor);

    analyzer->Analyze({{DisplayAt(0, 0, 1920, 1080, L"replugged"), left}}, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0, 0, 1, 0, 1}));

    areas[0].rect = {0, 0, 0.5f, 1};
    driver->NotifyDisplayChanged();
    analyzer->Analyze({{DisplayAt(0, 0, 1920, 1080, L"replugged"), left}}, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 0, 0, 0, 1}));
    EXPECT_EQ(analysersMade, 1);
}

TEST_F(MultiBitmap, SurplusEntriesStayAndMaxSamplesReachesEveryAnalyser)
{
    auto analyzer = MakeAnalyzer();
    auto areas = Areas({{0, 0, 1, 1}});
    analyzer->Analyze({{DisplayAt(0, 0, 100, 100, L"a"), green}, {DisplayAt(100, 0, 200, 100, L"b"), left}}, areas,
                      {true, false});
    analyzer->Analyze({{DisplayAt(0, 0, 100, 100, L"a"), green}}, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0, 1, 0, 0, 1}));
    std::vector<std::vector<AnalyzedArea>> pieces(5);
    analyzer->GetDisplayAreas(pieces);
    EXPECT_EQ(pieces.size(), 2u);
    analyzer->SetMaxSamples(0);
    EXPECT_EQ(analyzer->GetMaxSamples(), 0);
    for (const auto& analyser : analysers) {
        EXPECT_EQ(analyser->GetMaxSamples(), 1);
    }
}

TEST_F(MultiBitmap, NoValidBitmapLeavesAreasAndGoneFactoryAnalysesNothing)
{
    auto analyzer = MakeAnalyzer();
    auto areas = Areas({{0, 0, 1, 1}});
    areas[0].trimeanColor = {0.25f, 0.25f, 0.25f, 0, 1};
    analyzer->Analyze({{DisplayAt(0, 0, 100, 100, L"a"), std::make_shared<BitmapImage>(nullptr)}}, areas,
                      {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0.25f, 0.25f, 0.25f, 0, 1}));

    auto orphan = MultiBitmapAnalyzer::Create([] { return std::shared_ptr<IBitmapAnalyser>(); }, nullptr);
    orphan->Analyze({{DisplayAt(0, 0, 100, 100, L"a"), green}}, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{0.25f, 0.25f, 0.25f, 0, 1}));
}

// Three displays analysed on the worker threads at once, adding into shared accumulators; run
// under the thread sanitizer too.
TEST_F(MultiBitmap, ParallelDisplaysGiveStableResults)
{
    auto analyzer = MakeAnalyzer();
    std::vector<AnalyzedArea> areas;
    for (int i = 0; i < 14; ++i) {
        areas.emplace_back(AreaRect{i / 14.0f, 0, (i + 1) / 14.0f, 1});
    }
    auto blue = BitmapOf(SolidBuffer(192, 108, Bgra(0, 0, 255)));
    const std::vector<DisplayFrame> displays{{DisplayAt(0, 0, 1920, 1080, L"a"), left},
                                             {DisplayAt(1920, 0, 3840, 1080, L"b"), green},
                                             {DisplayAt(3840, 0, 5760, 1080, L"c"), blue}};
    analyzer->SetMaxSamples(60000);  // large enough for one worker task per display
    analyzer->Analyze(displays, areas, {true, false});
    const auto first = areas;
    for (int pass = 0; pass < 50; ++pass) {
        analyzer->Analyze(displays, areas, {true, false});
        for (std::size_t i = 0; i < areas.size(); ++i) {
            ASSERT_EQ(areas[i].meanColor, first[i].meanColor) << i;
        }
    }
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 0, 0, 0, 1}));
    EXPECT_EQ(areas[7].trimeanColor, (AreaColor{0, 1, 0, 0, 1}));
    EXPECT_EQ(areas[13].trimeanColor, (AreaColor{0, 0, 1, 0, 1}));
}

// Each pass colours the areas from its own frame alone, whatever the passes before it counted:
// frames of different levels and bit depths in turn give what a new analyser gives for each.
TEST_F(MultiBitmap, EveryPassSeesOnlyItsOwnFrame)
{
    auto bands = SolidBuffer(192, 108, Bgra(250, 10, 130));
    FillRect(*bands, 0, 36, 192, 72, Bgra(40, 200, 90));
    FillRect(*bands, 0, 72, 192, 108, Bgra(120, 60, 255));
    const std::uint32_t tenBitWord = 100u | (700u << 10) | (50u << 20);
    const std::shared_ptr<IBitmap> frames[] = {BitmapOf(bands), green,
                                               BitmapOf(SolidBuffer(192, 108, tenBitWord, PixelFormat::RGB10A2)), left,
                                               BitmapOf(bands)};
    const auto display = DisplayAt(0, 0, 1920, 1080, L"a");
    for (const bool random : {true, false}) {
        auto analyzer = MakeAnalyzer();
        auto areas = Areas({{0, 0, 1, 1}, {0, 0, 0.5f, 0.5f}, {0.3f, 0.2f, 0.9f, 1}});
        for (std::size_t f = 0; f < std::size(frames); ++f) {
            analyzer->Analyze({{display, frames[f]}}, areas, {random, false});
            auto fresh = Areas({{0, 0, 1, 1}, {0, 0, 0.5f, 0.5f}, {0.3f, 0.2f, 0.9f, 1}});
            MakeAnalyzer()->Analyze({{display, frames[f]}}, fresh, {random, false});
            for (std::size_t a = 0; a < areas.size(); ++a) {
                EXPECT_EQ(areas[a].trimeanColor, fresh[a].trimeanColor) << "frame " << f << " area " << a;
                EXPECT_EQ(areas[a].meanColor, fresh[a].meanColor) << "frame " << f << " area " << a;
            }
        }
    }
}

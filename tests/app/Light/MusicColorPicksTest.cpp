#include "Source/Light/Sync/AudioLightSynchronizer.h"
#include "Source/Light/Sync/MusicColorPicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Qir {
namespace {

using Range = MusicColorPicks::Range;

const std::vector<Graphics::Color>& Palette0() {
    return AudioLightSynchronizer::BuiltInPalettes()[0];
}

bool SameLab(const std::vector<LabColor>& first, const std::vector<LabColor>& second) {
    return first == second;
}

TEST(MusicColorPicksTest, RangesAreTheWholePaletteAndItsThirds) {
    MusicColorPicks picks;
    picks.SetPalette(Palette0());
    EXPECT_EQ(picks.GetRanges(), (std::array<Range, 4>{Range{0, 29}, Range{0, 9}, Range{10, 19}, Range{20, 29}}));
    std::vector<Graphics::Color> longer(Palette0());
    longer.resize(32, Graphics::Color{1, 2, 3, 0, 8});
    picks.RefreshPalette(longer);
    EXPECT_EQ(picks.GetRanges(), (std::array<Range, 4>{Range{0, 31}, Range{0, 9}, Range{10, 19}, Range{20, 31}}));
}

// Converged channels (current = target) let every major event pick; four picks use four
// different ranges, and a new order never starts with the range that ended the previous one.
TEST(MusicColorPicksTest, FourPicksVisitEveryRangeAndOrdersNeverRepeatAcrossTheBoundary) {
    MusicColorPicks picks;
    picks.SetPalette(Palette0());
    std::vector<LabColor> targets;
    std::int32_t previousLast = -1;
    for (int round = 0; round < 50; ++round) {
        std::set<std::int32_t> used;
        for (int pick = 0; pick < 4; ++pick) {
            const std::vector<LabColor> current = targets;
            picks.Pick(false, true, 3, current, targets);
            ASSERT_EQ(targets.size(), 3u);
            const auto& order = picks.GetRangeOrder();
            if (pick == 0 && previousLast >= 0) {
                EXPECT_NE(order[0], previousLast);
            }
            used.insert(order[static_cast<std::size_t>(pick)]);
            // Every channel's colour comes from the range of this pick.
            const Range range = picks.GetRanges()[static_cast<std::size_t>(order[static_cast<std::size_t>(pick)])];
            for (const auto& target : targets) {
                bool found = false;
                for (std::uint32_t i = range.first; i <= range.second; ++i) {
                    found = found || ColorConversion::PaletteColorToLab(Palette0()[i]) == target;
                }
                EXPECT_TRUE(found);
            }
        }
        EXPECT_EQ(used.size(), 4u);
        EXPECT_EQ(picks.GetPickCounter(), 0);
        previousLast = picks.GetRangeOrder()[3];
    }
}

// The index sequence restarts with each palette selection: two selections whose first picks draw
// from the same range give the same colours.
TEST(MusicColorPicksTest, SelectingAPaletteRestartsTheIndexSequence) {
    MusicColorPicks picks;
    picks.SetPalette(Palette0());
    std::vector<LabColor> first;
    picks.Pick(false, true, 4, {}, first);
    const std::int32_t firstRange = picks.GetRangeOrder()[0];
    bool compared = false;
    for (int attempt = 0; attempt < 200 && !compared; ++attempt) {
        picks.SetPalette(Palette0());
        // Finish the current order so that the next pick shuffles again.
        std::vector<LabColor> again;
        picks.Pick(false, true, 4, {}, again);
        if (picks.GetRangeOrder()[0] == firstRange) {
            EXPECT_TRUE(SameLab(again, first));
            compared = true;
        }
    }
    EXPECT_TRUE(compared);
}

TEST(MusicColorPicksTest, MajorEventsWaitForTheColoursToConverge) {
    MusicColorPicks picks;
    picks.SetPalette(Palette0());
    std::vector<LabColor> targets;
    picks.Pick(false, true, 2, {}, targets);
    const auto picked = targets;
    const std::int32_t counter = picks.GetPickCounter();

    std::vector<LabColor> far = targets;
    far[1].b += 26.0f;  // more than 25 away on b: not yet converged
    picks.Pick(false, true, 2, far, targets);
    EXPECT_EQ(targets, picked);
    EXPECT_EQ(picks.GetPickCounter(), counter);

    std::vector<LabColor> near = targets;
    near[1].b += 24.0f;
    near[0].L += 80.0f;  // lightness is not compared
    picks.Pick(false, true, 2, near, targets);
    EXPECT_EQ(picks.GetPickCounter(), counter + 1);

    // A new channel count resets the targets to black even when the test then stops the pick.
    std::vector<LabColor> three(3, LabColor{50.0f, 60.0f, 60.0f});
    picks.Pick(false, true, 3, three, targets);
    EXPECT_EQ(targets, std::vector<LabColor>(3, LabColor{}));
}

TEST(MusicColorPicksTest, MinorEventsSwapTheTargetsBetweenChannels) {
    MusicColorPicks picks;
    picks.SetPalette(Palette0());
    std::vector<LabColor> single{{50, 10, 20}};
    picks.Pick(true, false, 1, single, single);
    EXPECT_EQ(single, (std::vector<LabColor>{{50, 10, 20}}));

    const std::vector<LabColor> original{{10, 1, 1}, {20, 2, 2}, {30, 3, 3}, {40, 4, 4}};
    std::vector<LabColor> targets = original;
    std::vector<LabColor> far = original;
    far[2].a += 6.0f;
    picks.Pick(true, false, 4, far, targets);
    EXPECT_EQ(targets, original) << "more than 5 away on a: no swap";

    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        const std::vector<LabColor> current = targets;
        picks.Pick(true, false, 4, current, targets);
        auto sorted = targets;
        std::sort(sorted.begin(), sorted.end(), [](const LabColor& x, const LabColor& y) { return x.L < y.L; });
        EXPECT_EQ(sorted, original);
        moved = moved || targets != original;
    }
    EXPECT_TRUE(moved);
    picks.Pick(false, false, 4, targets, targets);  // neither event: nothing
}

}  // namespace
}  // namespace Qir

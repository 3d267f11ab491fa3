#include "Source/UI/IdleColors.h"
#include "Source/UI/MemoryUsageReport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Corvane {
namespace {

using Rgb = IdleColors::Rgb;

TEST(IdleColors, NearColoursCountOnceAndThePanelsTakeFirstMiddleAndLast) {
    const auto distinct = IdleColors::Distinct({{1, 0, 0}, {0.99, 0.01, 0}, {0, 0, 1}}, 1.0);
    ASSERT_EQ(distinct, (std::vector<Rgb>{{1, 0, 0}, {0, 0, 1}}));
    const auto panels = IdleColors::Panels(distinct);
    EXPECT_EQ(panels[0], (Rgb{1, 0, 0}));
    EXPECT_EQ(panels[1], (Rgb{0, 0, 1}));
    EXPECT_EQ(panels[2], (Rgb{0, 0, 1}));
}

TEST(IdleColors, TheToleranceHoldsPerComponentAfterTheBrightness) {
    // At half brightness 0.2 and 0.3 become 0.1 and 0.15: within the tolerance.
    EXPECT_EQ(IdleColors::Distinct({{0.2, 0.2, 0.2}, {0.3, 0.2, 0.2}}, 0.5).size(), 1u);
    EXPECT_EQ(IdleColors::Distinct({{0.2, 0.2, 0.2}, {0.3, 0.2, 0.2}}, 1.0).size(), 2u);
    EXPECT_TRUE(IdleColors::Distinct({}, 1.0).empty());
    const auto five = IdleColors::Distinct({{0, 0, 0}, {0.25, 0, 0}, {0.5, 0, 0}, {0.75, 0, 0}, {1, 0, 0}}, 1.0);
    EXPECT_EQ(IdleColors::Panels(five)[1], (Rgb{0.5f, 0, 0}));
}

TEST(MemoryUsageReport, ReportsTheFirstSampleAndChangesOfAtLeastHalf) {
    struct Step {
        uint64_t sample;
        bool reported;
    };
    const std::vector<Step> steps{{100, true}, {140, false}, {160, true}, {200, false},
                                  {240, true}, {120, true},  {61, false}, {60, true}};
    uint64_t lastReported = 0;
    for (const Step& step : steps) {
        const bool reported = MemoryUsageReport::IsWorthReporting(lastReported, step.sample);
        EXPECT_EQ(reported, step.reported) << step.sample;
        if (reported) {
            lastReported = step.sample;
        }
    }
}

}  // namespace
}  // namespace Corvane

#include "Source/Graphics/PixelSampler.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Graphics::PixelSampler;

namespace {

std::vector<std::pair<unsigned, unsigned>> Positions(bool random, unsigned w, unsigned h, unsigned budget,
                                                     int* calls = nullptr)
{
    PixelSampler sampler;
    sampler.Init(random, w, h, budget);
    std::vector<std::pair<unsigned, unsigned>> positions;
    unsigned x, y, count;
    int n = 0;
    for (;;) {
        ++n;
        const bool more = random ? sampler.NextRandom(x, y, count) : sampler.NextGrid(x, y, count);
        if (!more) {
            break;
        }
        positions.emplace_back(x, y);
    }
    if (calls) {
        *calls = n;
    }
    return positions;
}

}  // namespace

TEST(PixelSampler, GridWalksSquareCellsColumnByColumn)
{
    int calls = 0;
    const auto positions = Positions(false, 100, 50, 200, &calls);
    ASSERT_EQ(positions.size(), 200u);
    EXPECT_EQ(calls, 201);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i], std::make_pair(static_cast<unsigned>(i / 10 * 5), static_cast<unsigned>(i % 10 * 5)))
            << i;
    }
}

TEST(PixelSampler, BudgetLimits)
{
    EXPECT_EQ(Positions(false, 3, 3, 1), (std::vector<std::pair<unsigned, unsigned>>{{0, 0}}));
    EXPECT_TRUE(Positions(true, 10, 10, 0).empty());
    EXPECT_EQ(Positions(true, 10, 10, 7).size(), 7u);
}

TEST(PixelSampler, GridStopsAtTheRightEdge)
{
    // 10 x 10 with a budget far beyond the pixels: the walk ends when a column would leave the area.
    const auto positions = Positions(false, 10, 10, 1000);
    ASSERT_FALSE(positions.empty());
    for (const auto& [x, y] : positions) {
        EXPECT_LT(x, 10u);
        EXPECT_LT(y, 10u);
    }
    EXPECT_LT(positions.size(), 1000u);
}

TEST(PixelSampler, RandomPositionsAreDeterministicInsideAndSpread)
{
    const auto first = Positions(true, 37, 11, 5000);
    const auto second = Positions(true, 37, 11, 5000);
    EXPECT_EQ(first, second);
    std::vector<int> columns(37), rows(11);
    for (const auto& [x, y] : first) {
        ASSERT_LT(x, 37u);
        ASSERT_LT(y, 11u);
        ++columns[x];
        ++rows[y];
    }
    for (int c : columns) {
        EXPECT_GT(c, 5000 / 37 / 2);
    }
    for (int r : rows) {
        EXPECT_GT(r, 5000 / 11 / 2);
    }
}

#include "Source/Graphics/PixelSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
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

struct RowWalk {
    std::vector<std::pair<unsigned, unsigned>> positions;
    std::vector<unsigned> rowsAhead;
};

RowWalk GridByRows(unsigned w, unsigned h, unsigned budget)
{
    PixelSampler sampler;
    sampler.Init(false, w, h, budget);
    RowWalk walk;
    sampler.VisitGridByRows([&](unsigned x, unsigned y, unsigned yAhead) {
        walk.positions.emplace_back(x, y);
        walk.rowsAhead.push_back(yAhead);
    });
    return walk;
}

// What a case of the table below is there for; each is checked on the column-by-column walk, so
// that the table keeps covering it.
enum class Shape {
    Plain,
    PartialLastColumn,    // the budget ends part-way down a column
    InsideFirstColumn,    // the budget ends before the first column is full
    BudgetBeyondTheGrid,  // the walk ends at the right edge before the budget is used
    RepeatedRows,         // the row step is under a pixel: rounding gives one y to several grid rows
};

}  // namespace

TEST(PixelSampler, GridByRowsVisitsTheColumnWalksPositionsInMemoryOrder)
{
    struct Case {
        unsigned width;
        unsigned height;
        unsigned budget;
        Shape shape;
    };
    const Case cases[] = {
        {100, 50, 200, Shape::Plain},
        {1024, 576, 5000, Shape::PartialLastColumn},
        {204, 144, 357, Shape::PartialLastColumn},
        {100, 50, 205, Shape::PartialLastColumn},
        {7, 5, 2, Shape::InsideFirstColumn},
        {1, 1000, 50, Shape::InsideFirstColumn},
        {10, 10, 1000, Shape::BudgetBeyondTheGrid},
        {50, 20, 5000, Shape::BudgetBeyondTheGrid},
        {3, 3, 100, Shape::RepeatedRows},
        {3, 3, 5, Shape::Plain},
        {640, 480, 1, Shape::Plain},
        {640, 480, 0, Shape::Plain},
        {3, 3, 1, Shape::Plain},
        {4000, 3, 300, Shape::Plain},  // very wide: one grid row
        {4000, 20, 301, Shape::PartialLastColumn},
        {3, 4000, 300, Shape::InsideFirstColumn},  // very tall: one grid column
        {20, 4000, 301, Shape::PartialLastColumn},
        {1000, 1, 50, Shape::Plain},
        {17, 1000, 100000, Shape::RepeatedRows},
        {1000, 17, 100000, Shape::RepeatedRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", budget " << c.budget);
        const auto byColumns = Positions(false, c.width, c.height, c.budget);
        const RowWalk byRows = GridByRows(c.width, c.height, c.budget);

        std::map<unsigned, int> columnLengths;
        for (const auto& position : byColumns) {
            ++columnLengths[position.first];
        }
        const std::set<std::pair<unsigned, unsigned>> distinct(byColumns.begin(), byColumns.end());
        switch (c.shape) {
        case Shape::Plain:
            break;
        case Shape::PartialLastColumn:
            ASSERT_EQ(byColumns.size(), c.budget);
            ASSERT_LT(columnLengths.rbegin()->second, columnLengths.begin()->second);
            break;
        case Shape::InsideFirstColumn: {
            ASSERT_EQ(columnLengths.size(), 1u);
            const auto longer = Positions(false, c.width, c.height, c.budget * 100);
            ASSERT_GT(std::count_if(longer.begin(), longer.end(), [](const auto& p) { return p.first == 0; }),
                      static_cast<long>(c.budget));
            break;
        }
        case Shape::BudgetBeyondTheGrid:
            ASSERT_LT(byColumns.size(), c.budget);
            break;
        case Shape::RepeatedRows:
            ASSERT_LT(distinct.size(), byColumns.size());
            break;
        }

        auto sortedByColumns = byColumns;
        auto sortedByRows = byRows.positions;
        std::sort(sortedByColumns.begin(), sortedByColumns.end());
        std::sort(sortedByRows.begin(), sortedByRows.end());
        EXPECT_EQ(sortedByRows, sortedByColumns);

        std::set<unsigned> visitedRows;
        for (const auto& position : byRows.positions) {
            visitedRows.insert(position.second);
        }
        for (std::size_t i = 0; i < byRows.positions.size(); ++i) {
            const unsigned y = byRows.positions[i].second;
            if (i > 0) {
                ASSERT_GE(y, byRows.positions[i - 1].second) << "rows top to bottom, at " << i;
            }
            ASSERT_GE(byRows.rowsAhead[i], y) << i;
            ASSERT_TRUE(visitedRows.count(byRows.rowsAhead[i])) << "the row ahead is one the walk reads, at " << i;
        }
    }
}

TEST(PixelSampler, GridByRowsOfAnEmptyAreaVisitsNothing)
{
    EXPECT_TRUE(GridByRows(0, 10, 100).positions.empty());
    EXPECT_TRUE(GridByRows(10, 0, 100).positions.empty());
    EXPECT_TRUE(GridByRows(0, 0, 100).positions.empty());
}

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

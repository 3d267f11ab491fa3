#pragma once

#include <algorithm>
#include <cstdint>

namespace Graphics {

// Positions at which an analysis reads pixels inside a W x H area: uniformly random or a regular
// grid, until the budget is used. Seeded the same way at every Init, so equal arguments give
// equal positions.
class PixelSampler {
public:
    void Init(bool random, unsigned width, unsigned height, unsigned budget);
    bool NextRandom(unsigned& x, unsigned& y, unsigned& count);
    // The grid column by column: x = 0, y = 0, 1 cell, 2 cells ... to the bottom, then the next
    // column, until the budget is used or a column would start beyond the right edge.
    bool NextGrid(unsigned& x, unsigned& y, unsigned& count);

    // After Init(false, ...): calls visit(x, y, yAhead) for exactly the positions NextGrid gives,
    // but row by row, top to bottom and left to right, the order in which the pixels lie in
    // memory. A frame just captured is not in the cache: read in memory order, the hardware
    // prefetcher follows; read column by column (a jump of several rows per sample), nearly every
    // read waits for memory. `yAhead` is the y of a grid row further down (y itself near the
    // bottom), at least kRowsAhead rows and about kSamplesAhead positions ahead: a reader that
    // prefetches (x, yAhead) has the pixels it reads next on the way while it reads these, also in
    // a narrow area whose rows hold few positions. An empty area gives no positions.
    template <typename Visit>
    void VisitGridByRows(Visit&& visit) const;

    static constexpr std::uint32_t kRowsAhead = 2;
    static constexpr std::uint32_t kSamplesAhead = 96;

private:
    // Uniform integer of the inclusive range [low, high] (an empty range gives low).
    std::int32_t Uniform(std::int32_t low, std::int32_t high);

    // The x of grid column `column` and the y of grid row `row`; NextGrid and VisitGridByRows share
    // them so that both produce the very same positions.
    std::uint32_t GridX(std::uint32_t column) const {
        return static_cast<unsigned>(static_cast<float>(column) * mXStep + 0.5f);
    }
    std::uint32_t GridY(std::uint32_t row) const {
        return static_cast<std::uint32_t>(static_cast<float>(row) * mYStep + 0.5f);
    }
    // Grid rows inside the area (every column has them all), counted no further than `limit`.
    std::uint32_t GridRowsUpTo(std::uint32_t limit) const;

    std::int32_t mXLow = 0;
    std::int32_t mXHigh = -1;
    std::int32_t mYLow = 0;
    std::int32_t mYHigh = -1;
    bool mFirst = true;
    std::uint32_t mState = 1;
    bool mRandom = true;
    float mXStep = 0;
    float mYStep = 0;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::uint32_t mBudget = 0;
    std::uint32_t mRowIndex = 0;
    std::uint32_t mColumnIndex = 0;
};

template <typename Visit>
void PixelSampler::VisitGridByRows(Visit&& visit) const {
    if (mBudget == 0 || mWidth == 0 || mHeight == 0) {
        return;
    }
    // Column-major order fills `fullColumns` whole columns; the budget left over takes the top
    // `rowsOfLastColumn` rows of the next one. Columns that would start beyond the right edge are
    // cut off, as NextGrid stops there. Counting rows no further than the budget keeps a budget
    // that ends inside the first column from walking a long column for nothing.
    const std::uint32_t rows = GridRowsUpTo(mBudget);
    const std::uint32_t fullColumns = mBudget / rows;
    const std::uint32_t rowsOfLastColumn = mBudget % rows;
    const std::uint32_t rowsAhead =
        fullColumns == 0 ? kRowsAhead : std::max(kRowsAhead, (kSamplesAhead + fullColumns - 1) / fullColumns);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t y = row == 0 ? 0 : GridY(row);
        const std::uint32_t yAhead = rowsAhead < rows - row ? GridY(row + rowsAhead) : y;
        const std::uint32_t columns = row < rowsOfLastColumn ? fullColumns + 1 : fullColumns;
        for (std::uint32_t column = 0; column < columns; ++column) {
            const std::uint32_t x = column == 0 ? 0 : GridX(column);
            if (x >= mWidth) {
                break;
            }
            visit(x, y, yAhead);
        }
    }
}

}  // namespace Graphics

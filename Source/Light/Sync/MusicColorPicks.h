#pragma once

#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Light/Sync/ColorConversion.h"

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace Qir {

// The target colours of the audio light channels: a major musical event picks new colours from the
// selected palette, a minor one swaps the present targets between the channels; either only once
// the smoothed colours have come close to their targets. Four successive picks visit the whole
// palette and its three thirds in a shuffled order. Not thread-safe: the owner's lock guards it.
class MusicColorPicks {
public:
    using Range = std::pair<std::uint32_t, std::uint32_t>;

    // Selects a palette (at least 30 colours): computes the four index ranges and restarts the
    // index sequence and the pick counter; the range order is kept.
    void SetPalette(const std::vector<Graphics::Color>& palette);
    // The selected palette's colours changed (a reload): the ranges follow its new size, while the
    // index sequence, the pick counter and the range order go on.
    void RefreshPalette(const std::vector<Graphics::Color>& palette);
    // Picks or swaps the targets of n channels; `current` are the channels' smoothed colours.
    void Pick(bool minorEvent, bool majorEvent, std::uint32_t channels, const std::vector<LabColor>& current,
              std::vector<LabColor>& targets);

    const std::array<Range, 4>& GetRanges() const { return mRanges; }
    const std::array<std::int32_t, 4>& GetRangeOrder() const { return mRangeOrder; }
    std::int32_t GetPickCounter() const { return mPickCounter; }

    // The process's one shuffle engine, seeded once from the system's random device.
    static std::mt19937& ShuffleEngine();

private:
    static bool Converged(const std::vector<LabColor>& current, const std::vector<LabColor>& targets,
                          std::uint32_t channels, float limit);
    void ShuffleRangeOrder();

    std::vector<Graphics::Color> mPalette;
    std::array<Range, 4> mRanges{};
    std::array<std::int32_t, 4> mRangeOrder{0, 1, 2, 3};
    std::int32_t mPickCounter = 0;
    std::minstd_rand mIndexEngine{1};
    std::vector<std::uint32_t> mPermutation;
    std::vector<LabColor> mPreviousTargets;
};

}  // namespace Qir

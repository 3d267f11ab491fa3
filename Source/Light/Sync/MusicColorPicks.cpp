#include "Source/Light/Sync/MusicColorPicks.h"

#include <cmath>
#include <mutex>
#include <numeric>

namespace Qir {
namespace {

constexpr float kMajorConvergence = 25.0f;
constexpr float kMinorConvergence = 5.0f;

template <class Engine>
std::uint32_t UniformIn(std::uint32_t low, std::uint32_t high, Engine& engine) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(engine);
}

}  // namespace

std::mt19937& MusicColorPicks::ShuffleEngine() {
    static std::mt19937 engine = [] {
        std::random_device device("/dev/urandom");
        return std::mt19937(device());
    }();
    return engine;
}

void MusicColorPicks::SetPalette(const std::vector<Graphics::Color>& palette) {
    RefreshPalette(palette);
    mIndexEngine.seed(1);
    mPickCounter = 0;
}

void MusicColorPicks::RefreshPalette(const std::vector<Graphics::Color>& palette) {
    mPalette = palette;
    const auto count = static_cast<std::uint32_t>(palette.size());
    const std::uint32_t third = count / 3;
    if (count < 3) {
        mRanges = {Range{0, count == 0 ? 0 : count - 1}, Range{0, 0}, Range{0, 0}, Range{0, 0}};
        return;
    }
    mRanges = {Range{0, count - 1}, Range{0, third - 1}, Range{third, 2 * third - 1}, Range{2 * third, count - 1}};
}

bool MusicColorPicks::Converged(const std::vector<LabColor>& current, const std::vector<LabColor>& targets,
                                std::uint32_t channels, float limit) {
    if (current.size() != channels || channels == 0) {
        return true;
    }
    for (std::uint32_t i = 0; i < channels; ++i) {
        if (std::fabs(current[i].a - targets[i].a) >= limit || std::fabs(current[i].b - targets[i].b) >= limit) {
            return false;
        }
    }
    return true;
}

void MusicColorPicks::ShuffleRangeOrder() {
    const std::int32_t previousLast = mRangeOrder[3];
    auto& engine = ShuffleEngine();
    do {
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t j = UniformIn(0, 3 - i, engine);
            std::swap(mRangeOrder[i], mRangeOrder[i + j]);
        }
    } while (mRangeOrder[0] == previousLast);
}

void MusicColorPicks::Pick(bool minorEvent, bool majorEvent, std::uint32_t channels,
                           const std::vector<LabColor>& current, std::vector<LabColor>& targets) {
    if (majorEvent) {
        if (mPickCounter == 0) {
            ShuffleRangeOrder();
        }
        if (targets.size() != channels) {
            targets.assign(channels, LabColor{});
        }
        if (!Converged(current, targets, channels, kMajorConvergence) || mPalette.empty()) {
            return;
        }
        const Range& range = mRanges[static_cast<std::size_t>(mRangeOrder[static_cast<std::size_t>(mPickCounter)])];
        for (std::uint32_t i = 0; i < channels; ++i) {
            const std::uint32_t index = UniformIn(range.first, range.second, mIndexEngine);
            targets[i] = ColorConversion::PaletteColorToLab(mPalette[index]);
        }
        mPickCounter = mPickCounter == 3 ? 0 : mPickCounter + 1;
        return;
    }
    // A swap moves the existing targets, so it needs one target per channel.
    if (!minorEvent || targets.empty() || targets.size() != channels) {
        return;
    }
    if (!Converged(current, targets, channels, kMinorConvergence)) {
        return;
    }
    mPermutation.resize(channels);
    std::iota(mPermutation.begin(), mPermutation.end(), 0u);
    if (channels >= 2) {
        auto& engine = ShuffleEngine();
        for (std::uint32_t i = 0; i + 1 < channels; ++i) {
            const std::uint32_t j = UniformIn(0, channels - 1 - i, engine);
            std::swap(mPermutation[i], mPermutation[i + j]);
        }
    }
    mPreviousTargets = targets;
    for (std::uint32_t i = 0; i < channels; ++i) {
        targets[i] = mPreviousTargets[mPermutation[i]];
    }
}

}  // namespace Qir

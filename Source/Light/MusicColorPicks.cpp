#include "Source/Light/MusicColorPicks.h"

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
    indexEngine_.seed(1);
    pickCounter_ = 0;
}

void MusicColorPicks::RefreshPalette(const std::vector<Graphics::Color>& palette) {
    palette_ = palette;
    const auto count = static_cast<std::uint32_t>(palette.size());
    const std::uint32_t third = count / 3;
    if (count < 3) {
        ranges_ = {Range{0, count == 0 ? 0 : count - 1}, Range{0, 0}, Range{0, 0}, Range{0, 0}};
        return;
    }
    ranges_ = {Range{0, count - 1}, Range{0, third - 1}, Range{third, 2 * third - 1}, Range{2 * third, count - 1}};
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
    const std::int32_t previousLast = rangeOrder_[3];
    auto& engine = ShuffleEngine();
    do {
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t j = UniformIn(0, 3 - i, engine);
            std::swap(rangeOrder_[i], rangeOrder_[i + j]);
        }
    } while (rangeOrder_[0] == previousLast);
}

void MusicColorPicks::Pick(bool minorEvent, bool majorEvent, std::uint32_t channels,
                           const std::vector<LabColor>& current, std::vector<LabColor>& targets) {
    if (majorEvent) {
        if (pickCounter_ == 0) {
            ShuffleRangeOrder();
        }
        if (targets.size() != channels) {
            targets.assign(channels, LabColor{});
        }
        if (!Converged(current, targets, channels, kMajorConvergence) || palette_.empty()) {
            return;
        }
        const Range& range = ranges_[static_cast<std::size_t>(rangeOrder_[static_cast<std::size_t>(pickCounter_)])];
        for (std::uint32_t i = 0; i < channels; ++i) {
            const std::uint32_t index = UniformIn(range.first, range.second, indexEngine_);
            targets[i] = ColorConversion::PaletteColorToLab(palette_[index]);
        }
        pickCounter_ = pickCounter_ == 3 ? 0 : pickCounter_ + 1;
        return;
    }
    // A swap moves the existing targets, so it needs one target per channel.
    if (!minorEvent || targets.empty() || targets.size() != channels) {
        return;
    }
    if (!Converged(current, targets, channels, kMinorConvergence)) {
        return;
    }
    permutation_.resize(channels);
    std::iota(permutation_.begin(), permutation_.end(), 0u);
    if (channels >= 2) {
        auto& engine = ShuffleEngine();
        for (std::uint32_t i = 0; i + 1 < channels; ++i) {
            const std::uint32_t j = UniformIn(0, channels - 1 - i, engine);
            std::swap(permutation_[i], permutation_[i + j]);
        }
    }
    previousTargets_ = targets;
    for (std::uint32_t i = 0; i < channels; ++i) {
        targets[i] = previousTargets_[permutation_[i]];
    }
}

}  // namespace Qir

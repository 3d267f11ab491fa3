#include "Source/UI/IdleColors.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

bool Near(const IdleColors::Rgb& a, const IdleColors::Rgb& b) {
    for (size_t c = 0; c < a.size(); ++c) {
        if (std::fabs(a[c] - b[c]) > IdleColors::kSameColorTolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<IdleColors::Rgb> IdleColors::Distinct(const std::vector<std::array<double, 3>>& lightColors,
                                                  double brightness) {
    std::vector<Rgb> distinct;
    for (const auto& color : lightColors) {
        const Rgb scaled{static_cast<float>(color[0] * brightness), static_cast<float>(color[1] * brightness),
                         static_cast<float>(color[2] * brightness)};
        const bool known =
            std::any_of(distinct.begin(), distinct.end(), [&](const Rgb& kept) { return Near(kept, scaled); });
        if (!known) {
            distinct.push_back(scaled);
        }
    }
    return distinct;
}

std::array<IdleColors::Rgb, 3> IdleColors::Panels(const std::vector<Rgb>& distinct) {
    return {distinct.front(), distinct[distinct.size() / 2], distinct.back()};
}

}  // namespace Corvane

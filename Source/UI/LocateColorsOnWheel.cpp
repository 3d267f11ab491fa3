#include "Source/UI/LocateColorsOnWheel.h"

#include "Source/Light/Sync/ColorConversion.h"

#include <algorithm>
#include <limits>

namespace Corvane {

namespace {

// A pixel counts as black, and is never a match, when none of its channels exceeds this.
constexpr float kNearBlack = 0.01f;

// The target at full brightness: its largest channel in linear light raised to 1; black becomes white.
ColorTarget AtFullBrightness(const ColorTarget& target) {
    using Qir::ColorConversion::DecodeSrgb;
    using Qir::ColorConversion::EncodeSrgb;
    const float red = DecodeSrgb(target.red);
    const float green = DecodeSrgb(target.green);
    const float blue = DecodeSrgb(target.blue);
    const float largest = std::max({red, green, blue});
    if (largest <= 0.0f) {
        return ColorTarget{1.0f, 1.0f, 1.0f};
    }
    return ColorTarget{EncodeSrgb(red / largest), EncodeSrgb(green / largest), EncodeSrgb(blue / largest)};
}

struct Search {
    ColorTarget wanted;
    WheelLocation* result;
};

}  // namespace

void LocateColorsOnWheel(const QImage& wheel, const std::vector<std::vector<ColorTarget>>& targets,
                         std::vector<std::vector<WheelLocation>>& results) {
    results.resize(targets.size());
    std::vector<Search> searches;
    for (size_t group = 0; group < targets.size(); ++group) {
        const size_t first = results[group].size();
        for (size_t i = 0; i < targets[group].size(); ++i) {
            results[group].push_back(WheelLocation{0, 0, std::numeric_limits<float>::max()});
        }
        for (size_t i = 0; i < targets[group].size(); ++i) {
            searches.push_back(Search{AtFullBrightness(targets[group][i]), &results[group][first + i]});
        }
    }
    if (wheel.isNull() || searches.empty()) {
        return;
    }
    const QImage image = wheel.convertToFormat(QImage::Format_ARGB32);
    const float radius = image.width() / 2.0f;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const float dy = static_cast<float>(y) - radius;
        for (int x = 0; x < image.width(); ++x) {
            const float dx = static_cast<float>(x) - radius;
            if (dx * dx + dy * dy > radius * radius) {
                continue;
            }
            const float red = static_cast<float>(qRed(row[x])) / 255.0f;
            const float green = static_cast<float>(qGreen(row[x])) / 255.0f;
            const float blue = static_cast<float>(qBlue(row[x])) / 255.0f;
            if (red <= kNearBlack && green <= kNearBlack && blue <= kNearBlack) {
                continue;
            }
            const float largest = std::max({red, green, blue});
            const float r = red / largest;
            const float g = green / largest;
            const float b = blue / largest;
            for (Search& search : searches) {
                const float dr = r - search.wanted.red;
                const float dg = g - search.wanted.green;
                const float db = b - search.wanted.blue;
                const float distance = dr * dr + dg * dg + db * db;
                if (distance < search.result->d) {
                    *search.result = WheelLocation{static_cast<uint32_t>(x), static_cast<uint32_t>(y), distance};
                }
            }
        }
    }
}

}  // namespace Corvane

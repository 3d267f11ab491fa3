#include "Source/UI/SampleImageColors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvane {

std::vector<QPoint> SampleImageColors(const QImage& source, const std::vector<ColorTarget>& targets) {
    std::vector<QPoint> best(targets.size(), QPoint(0, 0));
    if (source.isNull() || targets.empty()) {
        return best;
    }
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<int> wanted;
    wanted.reserve(targets.size() * 3);
    for (const ColorTarget& target : targets) {
        for (float channel : {target.red, target.green, target.blue}) {
            wanted.push_back(static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)));
        }
    }
    std::vector<int> bestDistance(targets.size(), std::numeric_limits<int>::max());

    const double radius = std::min(image.width(), image.height()) / 2.0;
    const double centreX = image.width() / 2.0;
    const double centreY = image.height() / 2.0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const double dy = y + 0.5 - centreY;
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x + 0.5 - centreX;
            if (dx * dx + dy * dy > radius * radius) {
                continue;
            }
            const int r = qRed(row[x]);
            const int g = qGreen(row[x]);
            const int b = qBlue(row[x]);
            for (size_t t = 0; t < targets.size(); ++t) {
                const int dr = r - wanted[3 * t];
                const int dg = g - wanted[3 * t + 1];
                const int db = b - wanted[3 * t + 2];
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance[t]) {
                    bestDistance[t] = distance;
                    best[t] = QPoint(x, y);
                }
            }
        }
    }
    return best;
}

}  // namespace Corvane

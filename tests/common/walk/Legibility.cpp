#include "common/walk/Legibility.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane::test::walk {

double Luminance(const QColor& colour) {
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<QColor> BackgroundAround(const QImage& picture, const QRect& text) {
    const QRect ring = text.adjusted(-2, -2, 2, 2);
    std::vector<int> red, green, blue;
    const auto take = [&](int x, int y) {
        if (!picture.rect().contains(x, y))
            return;
        const QRgb pixel = picture.pixel(x, y);
        red.push_back(qRed(pixel));
        green.push_back(qGreen(pixel));
        blue.push_back(qBlue(pixel));
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        take(x, ring.top());
        take(x, ring.bottom());
    }
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        take(ring.left(), y);
        take(ring.right(), y);
    }
    if (red.size() < 8)
        return std::nullopt;
    const auto median = [](std::vector<int>& values) {
        std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    return QColor(median(red), median(green), median(blue));
}

QColor MostDistinct(const QImage& picture, const QRect& rect, const QColor& background) {
    QColor best = background;
    double bestContrast = 1;
    const QRect inside = rect.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel(picture.pixel(x, y));
            const double contrast = Contrast(pixel, background);
            if (contrast > bestContrast) {
                bestContrast = contrast;
                best = pixel;
            }
        }
    }
    return best;
}

QColor Over(const QColor& top, double alpha, const QColor& below) {
    const auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

}  // namespace corvane::test::walk

#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

namespace corvane::test::walk {

// WCAG's minimum contrast for large text (and for the parts of controls).
constexpr double kMinimumContrast = 3.0;

// WCAG's relative luminance of a colour and the contrast ratio of two.
double Luminance(const QColor& colour);
double Contrast(const QColor& a, const QColor& b);

// What is painted behind a text: the per-channel median of the ring of pixels two pixels outside
// its laid-out text (glyphs do not reach there; the text's own background does).
std::optional<QColor> BackgroundAround(const QImage& picture, const QRect& text);

// The pixel of the rectangle whose contrast with the colour is highest.
QColor MostDistinct(const QImage& picture, const QRect& rect, const QColor& background);

// `top` painted at `alpha` over `below`.
QColor Over(const QColor& top, double alpha, const QColor& below);

}  // namespace corvane::test::walk

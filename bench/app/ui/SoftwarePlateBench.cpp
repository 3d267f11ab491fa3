#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "Source/UI/Quick/SoftwarePlate.h"

namespace {

constexpr int kWidth = 352;  // the main menu's area card
constexpr int kHeight = 96;
constexpr qreal kRadius = 12;

QColor Hue(int hue) {
    return QColor::fromHsv(hue % 360, 255, 255);
}

// One new set of live colours on the area card's plate under the software scene graph: the paint
// of one frame, several times a second while syncing.
void BM_SoftwarePlateNewColours(benchmark::State& state) {
    Corvane::SoftwarePlate plate;
    plate.setSize(QSizeF(kWidth, kHeight));
    plate.SetRadius(kRadius);
    int hue = 0;
    for (auto _ : state) {
        hue += 7;
        plate.SetColor(Hue(hue));
        plate.SetLeftColor(Hue(hue));
        plate.SetMiddleColor(Hue(hue + 60));
        plate.SetRightColor(Hue(hue + 120));
        benchmark::DoNotOptimize(plate.PaintFrame().constBits());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SoftwarePlateNewColours)->Unit(benchmark::kMicrosecond);

// Reference: what the software scene graph draws for the plate's two rounded rectangles at every
// new colour without the item (the base colour, then the gradient over it, as antialiased paths).
void BM_RoundedGradientPathReference(benchmark::State& state) {
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QRectF plate(0, 0, kWidth, kHeight);
    int hue = 0;
    for (auto _ : state) {
        hue += 7;
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Hue(hue));
        painter.drawRoundedRect(plate, kRadius, kRadius);
        QLinearGradient gradient(plate.topLeft(), plate.topRight());
        gradient.setColorAt(0, Hue(hue));
        gradient.setColorAt(0.5, Hue(hue + 60));
        gradient.setColorAt(1, Hue(hue + 120));
        painter.setBrush(gradient);
        painter.drawRoundedRect(plate, kRadius, kRadius);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_RoundedGradientPathReference)->Unit(benchmark::kMicrosecond);

}  // namespace

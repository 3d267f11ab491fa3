#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "Source/UI/Quick/SoftwareGlow.h"

namespace {

// One new set of live colours on the main menu's glow (530 px; drawn 265 px high and as wide as
// the 352 px area card in front of it) under the software scene graph: the paint of one frame,
// several times a second while syncing.
void BM_SoftwareGlowNewColours(benchmark::State& state) {
    Corvane::SoftwareGlow glow;
    glow.setSize(QSizeF(352, 265));
    glow.SetGlowSize(QSizeF(530, 530));
    glow.SetQuadOrigin(QPointF(89, 132));
    glow.SetThreeColours(true);
    int hue = 0;
    for (auto _ : state) {
        hue = (hue + 7) % 360;
        glow.SetLeftColor(QColor::fromHsv(hue, 255, 255));
        glow.SetMiddleColor(QColor::fromHsv((hue + 120) % 360, 255, 255));
        glow.SetRightColor(QColor::fromHsv((hue + 240) % 360, 255, 255));
        benchmark::DoNotOptimize(glow.PaintFrame().constBits());
    }
    state.SetItemsProcessed(state.iterations() * 352 * 265);
}
BENCHMARK(BM_SoftwareGlowNewColours)->Unit(benchmark::kMicrosecond);

}  // namespace

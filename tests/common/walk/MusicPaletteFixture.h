#pragma once

#include "common/pulse/PulseServer.h"
#include "common/walk/ColourPickerFixture.h"

#include <QColor>
#include <QPointF>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test::walk {

// How far (degrees) a lamp's hue may lie outside the hues of its palette: the lamps blend the
// palette's colours and the stream carries them through the lamps' gamut.
constexpr double kHueTolerance = 30;
// The palettes every installation has: the user's palettes follow them in the grid.
constexpr int kBuiltInPalettes = 5;

// The angle from `hue` to the shorter arc between the hues `a` and `b` (0 on the arc).
double HueDistanceFromArc(double hue, double a, double b);

// The walks through the palette grid of Music: the tiles, the highlight of the selected palette,
// and the colours the lamps take while Music syncs to a sound.
class MusicPaletteFixture : public ColourPickerFixture {
protected:
    using Palette = std::vector<std::pair<QColor, QPointF>>;

    void TearDown() override;

    // Appends a user palette to config.json's "Palettes": its colour values as they stand (three
    // a colour), every one of its five places the middle of the wheel.
    static void AddStoredPalette(rapidjson::Document& config, const std::vector<unsigned>& values);

    static Locator Tile(int index);
    // The index of the tile the grid highlights as the selected palette (-1: none).
    static int HighlightedTile(const ItemTree& tree);
    // "DefaultPalette" of config.json (-1: none).
    int DefaultPalette() const;

    // Waits until the grid highlights the tile `index` and config.json selects that palette.
    void ExpectSelected(int index, const std::string& when);
    // Music sync started with the pointer while a sound plays: the lamps take its colours.
    void StartMusicSync();
    // The hues (degrees) of the lamps in the frames the simulator receives over `time`, of every
    // lamp bright and coloured enough to have one.
    std::vector<double> LampHues(std::chrono::milliseconds time);
    // Every lamp hue over a few seconds lies within the hues of the palette's two colours.
    void ExpectTheLampsPlay(const Palette& palette, const std::string& when);
    // The square of the tile `index` shows colours between the palette's first two at its top left
    // and bottom right.
    void ExpectTheTileShows(int index, const Palette& palette, const std::string& when);

    corvane::test::PulsePlayer player;
};

}  // namespace corvane::test::walk

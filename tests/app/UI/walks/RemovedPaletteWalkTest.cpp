// A user palette of config.json that the program cannot play: the grid shows the palettes it plays.

#include "common/walk/MusicPaletteFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// config.json edited by hand: before the user's warm and cold palettes, one with no colours, which
// the program removes as it reads the palettes. The file selects the cold palette by its place
// behind the other two.
class RemovedPaletteWalkTest : public MusicPaletteFixture {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        MusicPaletteFixture::EditConfiguration(config);
        for (const Palette& palette : {Palette{}, kWarm, kCold}) {
            std::vector<unsigned> values;
            for (const auto& [colour, place] : palette) {
                for (const int component : {colour.red(), colour.green(), colour.blue()})
                    values.push_back(static_cast<unsigned>(component));
            }
            AddStoredPalette(config, values);
        }
        config["Core"]["AppMode"]["Music"]["DefaultPalette"].SetUint(kBuiltInPalettes + 1);
    }

    // One tile per palette config.json keeps, in its order and in its colours, then the tile that
    // creates a palette, and no tile after it.
    void ExpectTheGridShowsTheStoredPalettes(const std::vector<Palette>& stored) {
        for (size_t j = 0; j < stored.size(); ++j)
            ExpectTheTileShows(kBuiltInPalettes + static_cast<int>(j), stored[j], "Stored" + std::to_string(j));
        const int create = kBuiltInPalettes + static_cast<int>(stored.size());
        const auto tree = LookUntil([&](const ItemTree& t) {
            const TreeItem* tile = FindShown(t, Tile(create));
            return tile != nullptr && tile->properties.value("createNewUserDefined").toBool() &&
                   FindShown(t, Tile(create + 1)) == nullptr;
        });
        EXPECT_TRUE(tree) << "tile " << create << " is not the last tile, the one that creates a palette";
    }

    // A click on the tile: it is highlighted, config.json selects it, the lamps play its palette.
    void ExpectAClickPlays(int tile, const Palette& palette, const char* name) {
        ASSERT_TRUE(WalkTo({name, {Click(Tile(tile))}, Tile(tile), {}, {}, {}}));
        ExpectSelected(tile, name);
        ExpectTheLampsPlay(palette, name);
    }

    // Every colour at the middle of the wheel, as config.json places it.
    const Palette kWarm{{QColor(255, 0, 0), {0.5, 0.5}}, {QColor(255, 150, 0), {0.5, 0.5}}};
    const Palette kCold{{QColor(0, 255, 255), {0.5, 0.5}}, {QColor(0, 255, 140), {0.5, 0.5}}};
};

// Music syncs to a sound: config.json keeps the warm and the cold palette, the grid shows those two
// and highlights the cold one, which the lamps play; a click on the warm tile plays the warm
// palette, one on the cold tile the cold one again.
TEST_P(RemovedPaletteWalkTest, TheGridShowsThePalettesThatPlayAndItsHighlightNamesTheOneThatPlays) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(StartMusicSync());
    std::vector<Palette> stored;
    WaitUntil([&] { return (stored = StoredPalettes()).size() == 2; }, 10s);
    ASSERT_EQ(stored, (std::vector<Palette>{kWarm, kCold}))
        << "config.json keeps " << QJsonDocument(PalettesText()).toJson(QJsonDocument::Compact).toStdString();
    ExpectTheGridShowsTheStoredPalettes(stored);
    const int warm = kBuiltInPalettes;
    const int cold = kBuiltInPalettes + 1;
    ExpectSelected(cold, "AtTheStart");
    ExpectTheLampsPlay(kCold, "AtTheStart");
    ExpectAClickPlays(warm, kWarm, "WarmPaletteClicked");
    ExpectAClickPlays(cold, kCold, "ColdPaletteClicked");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, RemovedPaletteWalkTest,
                         ::testing::Values(Walk{"EnglishRemovedPalette", 0, 0, true},
                                           Walk{"GermanRemovedPalette", 2, 0, true}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk

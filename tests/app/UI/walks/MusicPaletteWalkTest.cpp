// A palette made while Music syncs: selected, played by the lamps, edited, deleted.

#include "common/walk/MusicPaletteFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

class MusicPaletteWalkTest : public MusicPaletteFixture {
protected:
    // The user palette's pencil (shown while the pointer is over its tile): the picker in edit mode.
    void OpenToEdit(int index, const char* name) {
        const Locator pencil{{}, {}, "editMouse", {}, {}, "ITEM_ColorPalette"};
        std::vector<Exemption> exemptions = OverThePicker();
        exemptions.push_back({Locator{"QQuickText", {}, {}, {}, {}, "ITEM_ColorPickerDroplet"}, "c",
                              "a droplet's number is white on the droplet's own colour, as designed"});
        ASSERT_TRUE(WalkTo({name, {Hover(Tile(index)), Click(pencil)}, Picker("OpenEdit"), {}, {}, exemptions}));
    }

    // The point of the wheel's rim (well inside it) whose picture is nearest to `colour`.
    QPointF OnTheRimNearest(const QColor& colour) const {
        QPointF best;
        int bestDistance = 256;
        for (int degree = 0; degree < 360; ++degree) {
            const double angle = degree * M_PI / 180;
            const QPointF point(kWheelSize / 2 + 134 * std::cos(angle), kWheelSize / 2 + 134 * std::sin(angle));
            const int distance = ColourDistance(PictureAt(point), colour);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = point;
            }
        }
        return best;
    }
};

// Music syncs to a sound; "+", two picks, Save: the new palette is selected (its tile highlighted,
// its index in config.json) and the lamps play its colours. Its red droplet dragged to the wheel's
// cyan, Save: the lamps follow. Deleted: the palette before it is selected.
TEST_P(MusicPaletteWalkTest, ANewPaletteAndItsEditReachTheLampsAndItsDeletionSelectsThePaletteBefore) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(StartMusicSync());
    const size_t before = StoredPalettes().size();
    ASSERT_NO_FATAL_FAILURE(PickAPalette());
    const int created = kBuiltInPalettes + static_cast<int>(before);
    ExpectSelected(created, "created");
    auto palettes = StoredPalettes();
    ASSERT_EQ(palettes.size(), before + 1);
    ExpectTheLampsPlay(palettes.back(), "created");

    ASSERT_NO_FATAL_FAILURE(OpenToEdit(created, "PaletteEdit"));
    auto tree = LookUntil([](const ItemTree& t) { return Droplets(t).size() == 2; });
    ASSERT_TRUE(tree) << "the picker does not show the palette's two droplets";
    const TreeItem* red = Droplets(*tree)[0];
    for (const TreeItem* droplet : Droplets(*tree)) {
        if (ColourOf(*droplet).red() > ColourOf(*red).red())
            red = droplet;
    }
    // Cyan: the lamps' gamut keeps its hue (a deep blue turns violet on the way).
    const QPointF grip(0, -red->rect.height() / 2);
    const QPointF cyanOnTheWheel = OnTheRimNearest(QColor(0, 255, 255));
    const QColor cyan = PictureAt(cyanOnTheWheel);
    const QPointF cyanOnTheWindow = OnWindow(*tree, cyanOnTheWheel);
    ASSERT_TRUE(Drag(*tree, Tip(*red) + grip, cyanOnTheWindow + grip, [&](const ItemTree& t) {
        const auto droplets = Droplets(t);
        return std::any_of(droplets.begin(), droplets.end(),
                           [&](const TreeItem* d) { return QLineF(Tip(*d), cyanOnTheWindow).length() <= 2.0; });
    })) << "the red droplet did not follow the pointer to the wheel's cyan";
    ASSERT_TRUE(WalkTo({"PaletteEdited", {Click(Named("saveButton"))}, Tile(created), Picker("OpenEdit"), {}, {}}));
    const auto hasCyan = [&] {
        return palettes.size() == before + 1 && palettes.back().size() == 2 &&
               std::any_of(palettes.back().begin(), palettes.back().end(),
                           [&](const auto& colour) { return ColourDistance(colour.first, cyan) <= kPictureTolerance; });
    };
    WaitUntil([&] { return (palettes = StoredPalettes(), hasCyan()); }, 10s);
    ASSERT_TRUE(hasCyan()) << "the edit stored "
                           << QJsonDocument(PalettesText()).toJson(QJsonDocument::Compact).toStdString()
                           << ", the wheel's cyan is " << ColourText(cyan);
    ExpectSelected(created, "edited");
    ExpectTheLampsPlay(palettes.back(), "edited");

    ASSERT_NO_FATAL_FAILURE(OpenToEdit(created, "PaletteDelete"));
    const std::vector<Exemption> overTheWindow{
        {Type("WINDOW_Header"), "a", "the window's title strip lies under the open question, as designed"}};
    ASSERT_TRUE(
        WalkTo({"PaletteDeleteQuestion", {Click(Named("deleteButton"))}, Named("okButton"), {}, {}, overTheWindow}));
    ASSERT_TRUE(WalkTo({"PaletteDeleted", {Click(Named("okButton"))}, Tile(created), Tile(created + 1), {}, {}}));
    WaitUntil([&] { return StoredPalettes().size() == before; }, 10s);
    EXPECT_EQ(StoredPalettes().size(), before);
    ExpectSelected(created - 1, "deleted");
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, MusicPaletteWalkTest,
                         ::testing::Values(Walk{"EnglishMusicPalette", 0, 0, true},
                                           Walk{"GermanMusicPalette", 2, 0, true}),
                         WalkName);

// A user palette of config.json damaged by hand: between its two colours, cyan and spring green,
// it holds colours with values above 255. It is the selected palette.
class DamagedPaletteWalkTest : public MusicPaletteWalkTest {
protected:
    void EditConfiguration(rapidjson::Document& config) override {
        MusicPaletteWalkTest::EditConfiguration(config);
        const std::vector<std::array<unsigned, 3>> colours{{300, 0, 0},    {0, 255, 255}, {0, 0, 70000},
                                                           {0, 255, 140},  {999, 999, 0}, {4294967295u, 0, 0},
                                                           {999, 999, 999}};
        std::vector<unsigned> values;
        for (const auto& colour : colours)
            values.insert(values.end(), colour.begin(), colour.end());
        AddStoredPalette(config, values);
        config["Core"]["AppMode"]["Music"]["DefaultPalette"].SetUint(kBuiltInPalettes);
    }
};

// Music syncs to a sound with the damaged palette: the lamps play only its two colours, its tile
// shows them, and the log names the palette that lost colours.
TEST_P(DamagedPaletteWalkTest, TheLampsPlayOnlyTheColoursOfTheDamagedPaletteAndTheLogNamesIt) {
    ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    ASSERT_NO_FATAL_FAILURE(StartMusicSync());
    ExpectSelected(kBuiltInPalettes, "damaged");
    const std::vector<std::pair<QColor, QPointF>> colours{{QColor(0, 255, 255), {}}, {QColor(0, 255, 140), {}}};
    ExpectTheLampsPlay(colours, "damaged");
    ExpectTheTileShows(kBuiltInPalettes, colours, "damaged");
    EXPECT_TRUE(
        WaitForLog("[AudioLightSynchronizer::ReloadPalettes] /Core/AppMode/Music/Palettes/0 is damaged: 5 of "
                   "its colours hold values above 255 and are skipped",
                   5s))
        << ProgramLog();
}

INSTANTIATE_TEST_SUITE_P(ScreenWalk, DamagedPaletteWalkTest,
                         ::testing::Values(Walk{"EnglishDamagedPalette", 0, 0, true},
                                           Walk{"GermanDamagedPalette", 2, 0, true}),
                         WalkName);

}  // namespace
}  // namespace corvane::test::walk

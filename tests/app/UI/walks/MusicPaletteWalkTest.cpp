// A palette made while Music syncs: selected, played by the lamps, edited, deleted.

#include "common/walk/ColourPickerFixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::test::walk {
namespace {

using namespace std::chrono_literals;

// How far (degrees) a lamp's hue may lie outside the hues of its palette: the lamps blend the
// palette's colours and the stream carries them through the lamps' gamut.
constexpr double kHueTolerance = 30;
// The palettes every installation has: the user's palettes follow them in the grid.
constexpr int kBuiltInPalettes = 5;

// The angle from `hue` to the shorter arc between the hues `a` and `b` (0 on the arc).
double HueDistanceFromArc(double hue, double a, double b) {
    const auto wrap = [](double angle) { return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0); };
    double length = wrap(b - a);
    if (length > 180) {
        std::swap(a, b);
        length = 360 - length;
    }
    const double along = wrap(hue - a);
    return along <= length ? 0 : std::min(along - length, 360 - along);
}

class MusicPaletteWalkTest : public ColourPickerFixture {
protected:
    void TearDown() override {
        player.Stop();
        ColourPickerFixture::TearDown();
    }

    static Locator Tile(int index) { return With("ITEM_ColorPalette", "index", index); }
    // The index of the tile the grid highlights as the selected palette (-1: none).
    static int HighlightedTile(const ItemTree& tree) {
        for (const TreeItem& item : tree.items) {
            if (item.shown && item.type == "ITEM_ColorPalette" && item.properties.value("current").toBool())
                return item.properties.value("index").toInt();
        }
        return -1;
    }
    int DefaultPalette() const {
        const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
        const QJsonValue value = config["Core"].toObject()["AppMode"].toObject()["Music"].toObject()["DefaultPalette"];
        return value.isDouble() ? value.toInt() : -1;
    }

    // Waits until the grid highlights the tile `index` and config.json selects that palette.
    void ExpectSelected(int index, const std::string& when) {
        std::optional<ItemTree> tree = LookUntil([&](const ItemTree& t) { return HighlightedTile(t) == index; });
        if (!tree)
            tree = Look();
        ASSERT_TRUE(tree);
        SavePicture(*tree, "Selected-" + when);
        EXPECT_EQ(HighlightedTile(*tree), index) << when << ": the highlighted tile";
        int stored = -1;
        WaitUntil([&] { return (stored = DefaultPalette()) == index; }, 10s);
        EXPECT_EQ(stored, index) << when << ": DefaultPalette of config.json";
    }

    // Music sync started with the pointer while a sound plays: the lamps take its colours.
    void StartMusicSync() {
        ASSERT_TRUE(
            player.Start(pulse, {"Clicks", "clicks", ""},
                         pulse.WriteSignal(corvane::test::PulseServer::Signal::Clicks, 300.0, 0.6f, 440.0f, 0.3)));
        const Locator sync = Id("audioSync");
        ASSERT_TRUE(
            WalkTo({"MusicSyncing", {Click(With("ITEM_ButtonMode", "appMode", 2)), Click(sync)}, sync, {}, {}, {}}));
        ASSERT_TRUE(FramesArrive()) << "no frames reached the simulator\n" << ProgramOutput();
    }

    // The hues (degrees) of the lamps in the frames the simulator receives over `time`, of every
    // lamp bright and coloured enough to have one.
    std::vector<double> LampHues(std::chrono::milliseconds time) {
        std::vector<double> hues;
        std::set<int> seen;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            const QJsonArray frames =
                QJsonDocument::fromJson(
                    QByteArray::fromStdString(SimulatorControl("GET", "/control/frames?last=25").body))
                    .array();
            for (const QJsonValue& value : frames) {
                const QJsonObject frame = value.toObject();
                if (!seen.insert(frame["index"].toInt()).second)
                    continue;
                EXPECT_EQ(frame["colorspace"].toInt(), 0) << "the frames carry no RGB";
                for (const QJsonValue& channel : frame["channels"].toArray()) {
                    const QJsonObject c = channel.toObject();
                    const QColor colour = QColor::fromRgbF(static_cast<float>(c["r"].toDouble() / 65535),
                                                           static_cast<float>(c["g"].toDouble() / 65535),
                                                           static_cast<float>(c["b"].toDouble() / 65535));
                    if (colour.valueF() > 0.15f && colour.hsvSaturationF() > 0.3f)
                        hues.push_back(colour.hsvHueF() * 360.0);
                }
            }
            Pause(400ms);
        }
        return hues;
    }

    // Every lamp hue over a few seconds lies within the hues of the palette's colours.
    void ExpectTheLampsPlay(const std::vector<std::pair<QColor, QPointF>>& palette, const std::string& when) {
        ASSERT_EQ(palette.size(), 2u);
        const double a = palette[0].first.hsvHueF() * 360.0;
        const double b = palette[1].first.hsvHueF() * 360.0;
        std::ostringstream examples;
        const auto outsideOf = [&](const std::vector<double>& hues) {
            size_t outside = 0;
            examples.str("");
            for (double hue : hues) {
                if (HueDistanceFromArc(hue, a, b) > kHueTolerance && ++outside <= 8)
                    examples << " " << std::lround(hue);
            }
            return outside;
        };
        // The lamps blend from the colours before to the palette's first: from the first second
        // whose frames carry only the palette's hues on, every hue must be the palette's.
        WaitUntil(
            [&] {
                const std::vector<double> hues = LampHues(1s);
                return !hues.empty() && outsideOf(hues) == 0;
            },
            30s);
        const std::vector<double> hues = LampHues(5s);
        EXPECT_GE(hues.size(), 40u) << when << ": too few coloured lamps in the frames\n" << ProgramOutput();
        const size_t outside = outsideOf(hues);
        EXPECT_EQ(outside, 0u) << when << ": of " << hues.size() << " lamp hues, " << outside
                               << " lie outside the palette's " << std::lround(a) << " to " << std::lround(b)
                               << " degrees, e.g." << examples.str();
    }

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

    corvane::test::PulsePlayer player;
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
        auto& allocator = config.GetAllocator();
        const std::vector<std::array<unsigned, 3>> colours{{300, 0, 0},    {0, 255, 255}, {0, 0, 70000},
                                                           {0, 255, 140},  {999, 999, 0}, {4294967295u, 0, 0},
                                                           {999, 999, 999}};
        rapidjson::Value values(rapidjson::kArrayType);
        for (const auto& colour : colours) {
            for (const unsigned value : colour)
                values.PushBack(value, allocator);
        }
        rapidjson::Value places(rapidjson::kArrayType);
        for (int i = 0; i < 10; ++i)
            places.PushBack(0.5, allocator);
        rapidjson::Value palette(rapidjson::kObjectType);
        palette.AddMember("Palette", values, allocator);
        palette.AddMember("UV", places, allocator);
        auto& music = config["Core"]["AppMode"]["Music"];
        music["Palettes"].PushBack(palette, allocator);
        music["DefaultPalette"].SetUint(kBuiltInPalettes);
    }

    // The tile's square shows colours between the palette's two at its top left and bottom right.
    void ExpectTheTileShowsThePalette(const std::vector<std::pair<QColor, QPointF>>& palette) {
        const double a = palette[0].first.hsvHueF() * 360.0;
        const double b = palette[1].first.hsvHueF() * 360.0;
        std::vector<QColor> shown;
        const auto tree = LookUntil([&](const ItemTree& t) {
            const TreeItem* tile = FindShown(t, Tile(kBuiltInPalettes));
            if (tile == nullptr)
                return false;
            const QPointF square = tile->rect.center() - QPointF(22, 22);
            shown = {ShownAt(t, square + QPointF(3, 8)), ShownAt(t, square + QPointF(41, 41))};
            return std::all_of(shown.begin(), shown.end(), [&](const QColor& colour) {
                return colour.hsvSaturationF() > 0.5f &&
                       HueDistanceFromArc(colour.hsvHueF() * 360.0, a, b) <= kHueTolerance;
            });
        });
        if (const auto last = Look())
            SavePicture(*last, "DamagedPaletteTile");
        EXPECT_TRUE(tree) << "the tile shows " << (shown.empty() ? "nothing" : ColourText(shown.front())) << " and "
                          << (shown.size() < 2 ? "nothing" : ColourText(shown.back()));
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
    ExpectTheTileShowsThePalette(colours);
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

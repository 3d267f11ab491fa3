#include "common/walk/MusicPaletteFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>

namespace corvane::test::walk {

using namespace std::chrono_literals;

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

void MusicPaletteFixture::TearDown() {
    player.Stop();
    ColourPickerFixture::TearDown();
}

void MusicPaletteFixture::AddStoredPalette(rapidjson::Document& config, const std::vector<unsigned>& values) {
    auto& allocator = config.GetAllocator();
    rapidjson::Value colours(rapidjson::kArrayType);
    for (const unsigned value : values)
        colours.PushBack(value, allocator);
    rapidjson::Value places(rapidjson::kArrayType);
    for (int i = 0; i < 10; ++i)
        places.PushBack(0.5, allocator);
    rapidjson::Value palette(rapidjson::kObjectType);
    palette.AddMember("Palette", colours, allocator);
    palette.AddMember("UV", places, allocator);
    config["Core"]["AppMode"]["Music"]["Palettes"].PushBack(palette, allocator);
}

Locator MusicPaletteFixture::Tile(int index) {
    return With("ITEM_ColorPalette", "index", index);
}

int MusicPaletteFixture::HighlightedTile(const ItemTree& tree) {
    for (const TreeItem& item : tree.items) {
        if (item.shown && item.type == "ITEM_ColorPalette" && item.properties.value("current").toBool())
            return item.properties.value("index").toInt();
    }
    return -1;
}

int MusicPaletteFixture::DefaultPalette() const {
    const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
    const QJsonValue value = config["Core"].toObject()["AppMode"].toObject()["Music"].toObject()["DefaultPalette"];
    return value.isDouble() ? value.toInt() : -1;
}

void MusicPaletteFixture::ExpectSelected(int index, const std::string& when) {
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

void MusicPaletteFixture::StartMusicSync() {
    ASSERT_TRUE(player.Start(pulse, {"Clicks", "clicks", ""},
                             pulse.WriteSignal(corvane::test::PulseServer::Signal::Clicks, 300.0, 0.6f, 440.0f, 0.3)));
    // The sync button is looked for once the Music screen has taken its place: a click where the
    // button was on the screen before would miss it.
    ASSERT_TRUE(WalkTo({"MusicMode", {Click(With("ITEM_ButtonMode", "appMode", 2))}, Tile(0), {}, {}, {}}));
    const Locator sync = Id("audioSync");
    ASSERT_TRUE(WalkTo({"MusicSyncing", {Click(sync)}, sync, {}, {}, {}}));
    ASSERT_TRUE(FramesArrive()) << "no frames reached the simulator\n" << ProgramOutput();
}

std::vector<double> MusicPaletteFixture::LampHues(std::chrono::milliseconds time) {
    std::vector<double> hues;
    std::set<int> seen;
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        const QJsonArray frames =
            QJsonDocument::fromJson(QByteArray::fromStdString(SimulatorControl("GET", "/control/frames?last=25").body))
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

void MusicPaletteFixture::ExpectTheLampsPlay(const Palette& palette, const std::string& when) {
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
    // The lamps keep the colours before until the synchroniser's first pick from the palette, which
    // waits until the colours have come near their targets. An old colour near the palette's edge
    // lies inside it at one lightness and outside at another: the palette has taken over once three
    // seconds in a row carry only its hues.
    WaitUntil(
        [&] {
            const std::vector<double> hues = LampHues(3s);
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

void MusicPaletteFixture::ExpectTheTileShows(int index, const Palette& palette, const std::string& when) {
    ASSERT_GE(palette.size(), 2u) << when;
    const double a = palette[0].first.hsvHueF() * 360.0;
    const double b = palette[1].first.hsvHueF() * 360.0;
    std::vector<QColor> shown;
    const auto tree = LookUntil([&](const ItemTree& t) {
        const TreeItem* tile = FindShown(t, Tile(index));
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
        SavePicture(*last, "Tile-" + when);
    EXPECT_TRUE(tree) << when << ": tile " << index << " shows "
                      << (shown.empty() ? "nothing" : ColourText(shown.front())) << " and "
                      << (shown.size() < 2 ? "nothing" : ColourText(shown.back())) << ", not "
                      << ColourText(palette[0].first) << " to " << ColourText(palette[1].first);
}

}  // namespace corvane::test::walk

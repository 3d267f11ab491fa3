#include "common/walk/ColourPickerFixture.h"

#include "Source/Platform/LampColourGamut.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace corvane::test::walk {

using namespace std::chrono_literals;

int ColourDistance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

std::string ColourText(const QColor& colour) {
    return colour.name().toStdString();
}

void ColourPickerFixture::SetUp() {
    ScreenWalkFixture::SetUp();
    if (IsSkipped())
        return;
    wheelPicture = QImage(":/UI/Images/DailyUI/IMG_color_picker.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(wheelPicture.isNull());
}

std::string ColourPickerFixture::SimulatorResourceId(const std::string& kind, const std::string& key) {
    QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString("A1B2C3FFFE123456/" + kind + "/" + key),
                                                 QCryptographicHash::Sha256)
                            .left(16);
    digest[6] = static_cast<char>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<char>((digest[8] & 0x3F) | 0x80);
    const std::string hex = digest.toHex().toStdString();
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

void ColourPickerFixture::EditConfiguration(rapidjson::Document& config) {
    ScreenWalkFixture::EditConfiguration(config);
    const std::string areaId = SimulatorResourceId("entertainment_configuration", "200");
    ASSERT_NE(SimulatorControl("GET", "/control/state").body.find(areaId), std::string::npos)
        << "the simulator names its area otherwise";
    auto& allocator = config.GetAllocator();
    rapidjson::Value group(rapidjson::kObjectType);
    group.AddMember("Id", rapidjson::Value(areaId.c_str(), allocator), allocator);
    group.AddMember("Brightness", 1.0, allocator);
    group.AddMember("LinkedZoneId", rapidjson::Value(SimulatorResourceId("zone", "1").c_str(), allocator), allocator);
    group.AddMember("BridgeId", "", allocator);
    config["Core"]["EntertainmentGroup"].PushBack(group, allocator);
}

Locator ColourPickerFixture::Picker(const char* state) {
    return Locator{"ITEM_ColorPicker", {}, {}, "state", QJsonValue(QString::fromLatin1(state)), {}};
}

std::vector<Exemption> ColourPickerFixture::OverThePicker() {
    return {{Type("WINDOW_Header"), "a", "the window's title strip lies under the open colour picker, as designed"}};
}

std::optional<ItemTree> ColourPickerFixture::WalkTo(const WalkedScreen& screen, std::chrono::milliseconds timeout) {
    if (!Perform(screen))
        return std::nullopt;
    // A picker that opens is judged once its wheel shows. What the steps bring is judged once it
    // has come into the window: a panel that slides in may not have begun to move in the first
    // looks of a busy machine, and two looks before its first step agree.
    const bool opensThePicker = screen.shows.type == "ITEM_ColorPicker";
    auto tree = LookUntil([&](const ItemTree& t) {
        const TreeItem* shown = FindShown(t, screen.shows);
        const QRectF window(0, 0, t.geometry.width(), t.geometry.height());
        return shown != nullptr && window.contains(shown->rect.center()) &&
               (!screen.hides || FindShown(t, *screen.hides) == nullptr) && (!opensThePicker || WheelPainted(t));
    }, timeout);
    if (!tree) {
        ADD_FAILURE() << screen.name << ": (d) the steps did not show " << screen.shows.Name();
        if (const auto shown = Look())
            SavePicture(*shown, std::string(screen.name) + "-not-reached");
        return std::nullopt;
    }
    SavePicture(*tree, screen.name);
    if (screen.check)
        CheckScreen(screen, *tree);
    return tree;
}

QPointF ColourPickerFixture::OnWindow(const ItemTree& tree, const QPointF& onWheel) {
    const TreeItem* wheel = FindShown(tree, Named("wheel"));
    if (wheel == nullptr)
        return {};
    return wheel->rect.topLeft() +
           QPointF(onWheel.x() * wheel->rect.width() / kWheelSize, onWheel.y() * wheel->rect.height() / kWheelSize);
}

QPointF ColourPickerFixture::OnWheel(const ItemTree& tree, const QPointF& onWindow) {
    const TreeItem* wheel = FindShown(tree, Named("wheel"));
    if (wheel == nullptr)
        return {};
    const QPointF local = onWindow - wheel->rect.topLeft();
    return QPointF(local.x() * kWheelSize / wheel->rect.width(), local.y() * kWheelSize / wheel->rect.height());
}

QColor ColourPickerFixture::PictureAt(const QPointF& onWheel) const {
    const int column = std::clamp(static_cast<int>(std::floor(onWheel.x() * wheelPicture.width() / kWheelSize)), 0,
                                  wheelPicture.width() - 1);
    const int row = std::clamp(static_cast<int>(std::floor(onWheel.y() * wheelPicture.height() / kWheelSize)), 0,
                               wheelPicture.height() - 1);
    return QColor(wheelPicture.pixel(column, row));
}

QColor ColourPickerFixture::ShownAt(const ItemTree& tree, const QPointF& onWindow) {
    return QColor(
        tree.picture.pixel(static_cast<int>(std::lround(onWindow.x())), static_cast<int>(std::lround(onWindow.y()))));
}

bool ColourPickerFixture::WheelPainted(const ItemTree& tree) const {
    if (FindShown(tree, Named("wheel")) == nullptr)
        return false;
    constexpr int kPoints = 36;
    int matching = 0;
    for (int i = 0; i < kPoints; ++i) {
        const double angle = 2 * M_PI * i / kPoints;
        const QPointF onWheel(kWheelSize / 2 + 100 * std::cos(angle), kWheelSize / 2 + 100 * std::sin(angle));
        if (ColourDistance(ShownAt(tree, OnWindow(tree, onWheel)), PictureAt(onWheel)) <= 2 * kShownTolerance)
            ++matching;
    }
    return matching >= kPoints * 3 / 4;
}

std::vector<const TreeItem*> ColourPickerFixture::Droplets(const ItemTree& tree) {
    std::vector<const TreeItem*> droplets;
    for (const TreeItem& item : tree.items) {
        if (item.shown && item.type == "ITEM_ColorPickerDroplet")
            droplets.push_back(&item);
    }
    return droplets;
}

QPointF ColourPickerFixture::Tip(const TreeItem& droplet) {
    return QPointF(droplet.rect.center().x(), droplet.rect.bottom());
}

QColor ColourPickerFixture::ColourOf(const TreeItem& droplet) {
    return QColor::fromString(droplet.properties.value("colorDrop").toString());
}

void ColourPickerFixture::ExpectTheWheelsColour(const TreeItem& droplet, const ItemTree& shownBefore,
                                                const std::string& what) {
    const QPointF tip = Tip(droplet);
    const QColor colour = ColourOf(droplet);
    const QColor picture = PictureAt(OnWheel(shownBefore, tip));
    const QColor shown = ShownAt(shownBefore, tip);
    EXPECT_LE(ColourDistance(colour, picture), kPictureTolerance)
        << what << ": the droplet is " << ColourText(colour) << ", the wheel's picture " << ColourText(picture);
    EXPECT_LE(ColourDistance(colour, shown), kShownTolerance)
        << what << ": the droplet is " << ColourText(colour) << ", the window showed " << ColourText(shown);
}

bool ColourPickerFixture::ClickOnTheWheel(const ItemTree& tree, const QPointF& onWheel) {
    const QPointF centre = OnWindow(tree, QPointF(kWheelSize / 2, kWheelSize / 2));
    const QPointF point = OnWindow(tree, onWheel);
    return Pointer(tree, (centre + point) / 2, false) && Pointer(tree, point, true);
}

std::string ColourPickerFixture::DragALightsDroplet(const ItemTree& tree, const QPointF& onWheel) {
    const std::vector<const TreeItem*> droplets = Droplets(tree);
    const auto own = std::find_if(droplets.begin(), droplets.end(), [](const TreeItem* droplet) {
        return droplet->properties.value("linkId").toString().toStdString().rfind("group", 0) != 0;
    });
    if (own == droplets.end()) {
        ADD_FAILURE() << "no droplet of a single light";
        return {};
    }
    const std::string lightId = (*own)->properties.value("linkId").toString().toStdString();
    const QPointF grip(0, -(*own)->rect.height() / 2);
    const QPointF target = OnWindow(tree, onWheel);
    const auto droppedAtTarget = [&](const ItemTree& t) -> const TreeItem* {
        for (const TreeItem* droplet : Droplets(t)) {
            if (QLineF(Tip(*droplet), target).length() <= 2.0)
                return droplet;
        }
        return nullptr;
    };
    if (!Drag(tree, Tip(**own) + grip, target + grip, [&](const ItemTree& t) { return droppedAtTarget(t) != nullptr; })) {
        ADD_FAILURE() << "the droplet of light " << lightId << " did not follow the pointer";
        return {};
    }
    const auto dragged = LookUntil([&](const ItemTree& t) { return droppedAtTarget(t) != nullptr; });
    if (!dragged) {
        ADD_FAILURE() << "the dragged droplet of light " << lightId << " is not where it was dropped";
        return {};
    }
    SavePicture(*dragged, "PickerDragged");
    ExpectTheWheelsColour(*droppedAtTarget(*dragged), tree, "dragged droplet");

    // The lamp takes the colour the wheel shows there.
    const QPointF wanted = ChromaticityOf(PictureAt(onWheel));
    std::optional<QPointF> lamp;
    WaitUntil(
        [&] {
            lamp = LampXY(lightId);
            return lamp && QLineF(*lamp, wanted).length() <= kChromaticityTolerance;
        },
        10s);
    if (!lamp || QLineF(*lamp, wanted).length() > kChromaticityTolerance) {
        ADD_FAILURE() << "the lamp " << lightId << " is at xy (" << (lamp ? lamp->x() : -1) << ", "
                      << (lamp ? lamp->y() : -1) << "), the wheel's colour at (" << wanted.x() << ", " << wanted.y()
                      << ")";
        return {};
    }
    PointerAway(*dragged);
    return lightId;
}

QJsonArray ColourPickerFixture::PalettesText() const {
    const QJsonObject config = QJsonDocument::fromJson(QByteArray::fromStdString(ConfigText())).object();
    return config["Core"].toObject()["AppMode"].toObject()["Music"].toObject()["Palettes"].toArray();
}

std::vector<std::vector<std::pair<QColor, QPointF>>> ColourPickerFixture::StoredPalettes() const {
    std::vector<std::vector<std::pair<QColor, QPointF>>> out;
    for (const QJsonValue& value : PalettesText()) {
        const QJsonArray rgb = value.toObject()["Palette"].toArray();
        const QJsonArray uv = value.toObject()["UV"].toArray();
        std::vector<std::pair<QColor, QPointF>> colours;
        for (qsizetype i = 0; i + 2 < rgb.size(); i += 3) {
            const QColor colour(rgb[i].toInt(), rgb[i + 1].toInt(), rgb[i + 2].toInt());
            if (colour == QColor(Qt::black))
                break;
            const qsizetype place = i / 3 * 2;
            colours.emplace_back(colour, QPointF(uv[place].toDouble(), uv[place + 1].toDouble()));
        }
        out.push_back(colours);
    }
    return out;
}

std::optional<QPointF> ColourPickerFixture::LampXY(const std::string& id) const {
    const ControlReply reply = SimulatorControl("GET", "/control/state");
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
    for (const QJsonValue& light : state["lights"].toArray()) {
        if (light.toObject()["id"].toString().toStdString() == id ||
            light.toObject()["v2id"].toString().toStdString() == id) {
            const QJsonArray xy = light.toObject()["xy"].toArray();
            return QPointF(xy[0].toDouble(), xy[1].toDouble());
        }
    }
    return std::nullopt;
}

QPointF ColourPickerFixture::ChromaticityOf(const QColor& colour) {
    const Util::XYBrightness xy = Util::RGBToXYBrightness(
        static_cast<float>(colour.redF()), static_cast<float>(colour.greenF()), static_cast<float>(colour.blueF()));
    return QPointF(xy.x, xy.y);
}

void ColourPickerFixture::StartAtTheMainMenu() {
    probe.Attach();
    ASSERT_TRUE(
        StartProgram(GetParam().softwareRenderer ? std::vector<std::string>{"-swr"} : std::vector<std::string>{}))
        << ProgramOutput();
    // Made once the test's Qt application exists (its socket needs it).
    remote = std::make_unique<RemoteClient>();
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(*remote, next)) << ProgramOutput();
    ASSERT_TRUE(ShowsTheMainMenu()) << ProgramOutput();
}

void ColourPickerFixture::PickAPalette() {
    const Locator newPaletteTile = With("ITEM_ColorPalette", "createNewUserDefined", true);
    ASSERT_TRUE(WalkTo({"MusicPalettes", {Click(With("ITEM_ButtonMode", "appMode", 2))}, newPaletteTile, {}, {}, {}}));
    const size_t palettesBefore = StoredPalettes().size();
    auto tree = WalkTo({"PalettePicker", {Click(newPaletteTile)}, Picker("OpenNew"), {}, {}, OverThePicker()});
    ASSERT_TRUE(tree);
    ASSERT_TRUE(Droplets(*tree).empty());

    const ItemTree beforeClicks = *tree;
    std::vector<QColor> expected;
    for (const QPointF& onWheel : {kRedOnTheWheel, kGreenOnTheWheel}) {
        const size_t count = expected.size() + 1;
        ASSERT_TRUE(ClickOnTheWheel(beforeClicks, onWheel));
        tree = LookUntil([&](const ItemTree& t) { return Droplets(t).size() == count; });
        ASSERT_TRUE(tree) << "a click on the wheel at (" << onWheel.x() << ", " << onWheel.y() << ") added no droplet";
        const auto droplets = Droplets(*tree);
        const TreeItem& added = *droplets.back();
        EXPECT_LE(QLineF(Tip(added), OnWindow(beforeClicks, onWheel)).length(), 2.0)
            << "the droplet is not at the click";
        ExpectTheWheelsColour(added, beforeClicks, "droplet " + std::to_string(count));
        expected.push_back(ColourOf(added));
    }
    PointerAway(*tree);
    tree = Look();
    ASSERT_TRUE(tree);
    SavePicture(*tree, "PalettePickerTwoDroplets");
    // The preview bar runs from the first droplet's colour to the second's.
    const TreeItem* bar = FindShown(*tree, Id("titleGradient"));
    ASSERT_NE(bar, nullptr);
    const QColor barStart = ShownAt(*tree, bar->rect.topLeft() + QPointF(4, 4));
    const QColor barEnd = ShownAt(*tree, bar->rect.topRight() + QPointF(-4, 4));
    EXPECT_LE(ColourDistance(barStart, expected[0]), kShownTolerance * 2) << "bar starts " << ColourText(barStart);
    EXPECT_LE(ColourDistance(barEnd, expected[1]), kShownTolerance * 2) << "bar ends " << ColourText(barEnd);
    ASSERT_TRUE(WalkTo({"PaletteSaved", {Click(Named("saveButton"))}, newPaletteTile, Picker("OpenNew"), {}, {}}));

    std::vector<std::vector<std::pair<QColor, QPointF>>> palettes;
    WaitUntil([&] { return (palettes = StoredPalettes()).size() > palettesBefore; }, 5s);
    const std::string palettesText = QJsonDocument(PalettesText()).toJson(QJsonDocument::Compact).toStdString();
    ASSERT_EQ(palettes.size(), palettesBefore + 1) << "stored palettes: " << palettesText;
    const auto& stored = palettes.back();
    ASSERT_EQ(stored.size(), 2u) << "stored palettes: " << palettesText;
    const QPointF clicked[] = {kRedOnTheWheel, kGreenOnTheWheel};
    for (size_t i = 0; i < stored.size(); ++i) {
        const QColor picture = PictureAt(clicked[i]);
        EXPECT_LE(ColourDistance(stored[i].first, picture), kPictureTolerance)
            << "palette colour " << i << " is " << ColourText(stored[i].first) << ", the wheel's is "
            << ColourText(picture);
        EXPECT_LE(QLineF(stored[i].second * kWheelSize, clicked[i]).length(), 2.0) << "palette place " << i;
    }
}

}  // namespace corvane::test::walk

// The fake droplets of the screen pictures sit where the program would put them, so a picture can
// show a colour or a place that is wrong.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

#include "tests/common/qt/GuiApplication.h"
#include "tools/corvane-shot/FakeQmlContext.h"
#include "tools/corvane-shot/FakeWheelPlacement.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kWheel = ":/UI/Images/DailyUI/IMG_color_picker@2x.png";

// Every colour of the record is the wheel's colour at the record's place for it.
void ExpectColoursAtTheirPlaces(const QImage& wheel, const QVariantList& colors, const QVariantList& uvs,
                                const std::string& name) {
    ASSERT_EQ(colors.size(), uvs.size()) << name;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QPointF uv = uvs[i].toPointF();
        const QPoint pixel(static_cast<int>(uv.x() * wheel.width() + 0.5), static_cast<int>(uv.y() * wheel.width() + 0.5));
        QColor shown = wheel.pixelColor(pixel);
        shown.setAlpha(255);
        EXPECT_EQ(colors[i].value<QColor>(), shown) << name << " " << i;
    }
}

class ShotFakes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestQt::EnsureGuiApplication()); }
};

}  // namespace

// A colour is placed where the wheel, at full brightness, comes closest to it, and takes the wheel's
// colour there: a dim white sits on the white centre, a full hue on the rim.
TEST_F(ShotFakes, PlacedDropletsTakeTheWheelsColourAtTheirPlace) {
    const QImage wheel(kWheel);
    ASSERT_FALSE(wheel.isNull());
    CorvaneShot::FakeWheelPlacement placement;
    const QVariantList placed = placement.placed(
        {QVariantMap{{"id", "dim white"}, {"color", QVariantList{"#333333"}}, {"brightness", 0.2}},
         QVariantMap{{"id", "strip"}, {"color", QVariantList{"#ff5500", QColor(0, 170, 255), "#8800ff"}}}});
    ASSERT_EQ(placed.size(), 2);
    const QVariantMap white = placed[0].toMap();
    EXPECT_EQ(white.value("id").toString(), "dim white");
    EXPECT_DOUBLE_EQ(white.value("brightness").toDouble(), 0.2);
    const QPointF centre = white.value("uv").toList()[0].toPointF();
    EXPECT_NEAR(centre.x(), 0.5, 0.02);
    EXPECT_NEAR(centre.y(), 0.5, 0.02);
    for (const QVariant& record : placed) {
        const QVariantMap map = record.toMap();
        ExpectColoursAtTheirPlaces(wheel, map.value("color").toList(), map.value("uv").toList(),
                                   map.value("id").toString().toStdString());
    }
    const QPointF orange = placed[1].toMap().value("uv").toList()[0].toPointF();
    EXPECT_GT(std::hypot(orange.x() - 0.5, orange.y() - 0.5), 0.4) << "a full hue lies near the rim";
}

// The fake palettes hold colours picked on the wheel: each one where the wheel shows it.
TEST_F(ShotFakes, PalettesHoldWheelColoursAtTheirPlaces) {
    const QImage wheel(kWheel);
    QQmlEngine engine;
    CorvaneShot::FakeQmlContext fakes(engine);
    const QVariantList palettes = engine.rootContext()->contextProperty("modelColorPalette").toList();
    ASSERT_FALSE(palettes.isEmpty());
    for (const QVariant& item : palettes) {
        const QObject* palette = item.value<QObject*>();
        ASSERT_NE(palette, nullptr);
        if (palette->property("createNewUserDefined").toBool()) {
            continue;
        }
        ExpectColoursAtTheirPlaces(wheel, palette->property("userDefinedColor").toList(),
                                   palette->property("uv").toList(), palette->property("name").toString().toStdString());
    }
}

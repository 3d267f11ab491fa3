#include <gtest/gtest.h>

#include <QPainter>
#include <QPointF>

#include "Source/UI/SampleImageColors.h"
#include "Source/UI/ScenePickerData.h"

using Corvane::ScenePickerData;

namespace {

// A picker picture with four coloured quarters, optionally around a black centre. Droplet targets
// carry the light's luminance, so dark targets find the black centre when there is one.
QImage QuarterImage(bool blackCentre = false) {
    QImage image(64, 64, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 32, QColor(255, 0, 0));
    painter.fillRect(32, 0, 32, 32, QColor(0, 255, 0));
    painter.fillRect(0, 32, 32, 32, QColor(0, 0, 255));
    painter.fillRect(32, 32, 32, 32, QColor(255, 255, 255));
    if (blackCentre) {
        painter.fillRect(30, 30, 4, 4, QColor(0, 0, 0));
    }
    return image;
}

qirstream::LightPtr Light(const std::string& id, const qirstream::Color& color, bool on = true, int points = 0) {
    auto light = std::make_shared<qirstream::Light>(id, qirstream::Location(), "Lamp " + id, "model", "archetype",
                                                    true, on, points);
    light->SetColor(color);
    light->SetBrightness(50.0);
    return light;
}

}  // namespace

TEST(UiScenePickerData, PlainLightGetsOneDropletOnItsColour) {
    ScenePickerData picker(QuarterImage());
    const qirstream::LightList lights{Light("a", qirstream::Color(1, 0, 0))};
    const ScenePickerData::Result result = picker.Build(lights, {});
    ASSERT_EQ(result.data.size(), 1);
    const QVariantMap entry = result.data[0].toMap();
    const QVariantList colors = entry.value("color").toList();
    ASSERT_EQ(colors.size(), 1);
    EXPECT_EQ(colors[0].value<QColor>(), QColor(255, 0, 0));
    const QPointF uv = entry.value("uv").toList()[0].toPointF();
    EXPECT_LT(uv.x(), 0.5);
    EXPECT_LT(uv.y(), 0.5);
    EXPECT_DOUBLE_EQ(entry.value("brightness").toDouble(), 0.5);
    EXPECT_EQ(entry.value("rawColor").value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(entry.value("id").toString(), "a");
    EXPECT_TRUE(entry.value("on").toBool());
    EXPECT_FALSE(result.black);
    EXPECT_FALSE(result.white);
}

TEST(UiScenePickerData, GradientLightsTakeEveryOtherPointThenTheirMainColour) {
    ScenePickerData picker(QuarterImage());
    auto full = Light("full", qirstream::Color(1, 0, 0), true, 5);
    full->SetGradient({qirstream::Color(1, 0, 0), qirstream::Color(1, 1, 1), qirstream::Color(0, 1, 0),
                       qirstream::Color(1, 1, 1), qirstream::Color(0, 0, 1)});
    auto partial = Light("partial", qirstream::Color(0, 0, 1), true, 5);
    partial->SetGradient({qirstream::Color(0, 1, 0)});

    const auto droplets = picker.ComputePickerPositions({full, partial});
    ASSERT_EQ(droplets.size(), 2u);
    ASSERT_EQ(droplets[0].positions.size(), 3u);
    const QImage image = picker.GetImage();
    EXPECT_EQ(image.pixelColor(droplets[0].positions[0]), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(droplets[0].positions[1]), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(droplets[0].positions[2]), QColor(0, 0, 255));
    ASSERT_EQ(droplets[1].positions.size(), 3u);
    EXPECT_EQ(image.pixelColor(droplets[1].positions[0]), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(droplets[1].positions[1]), QColor(0, 0, 255)) << "then the main colour";
    EXPECT_EQ(image.pixelColor(droplets[1].positions[2]), QColor(0, 0, 255));
}

TEST(UiScenePickerData, StoredDataIsReusedOnlyWhileEveryRawColourMatches) {
    ScenePickerData picker(QuarterImage());
    const qirstream::LightList lights{Light("a", qirstream::Color(1, 0, 0)), Light("b", qirstream::Color(0, 0, 1))};
    QVariantList stored = picker.Build(lights, {}).data;
    QVariantMap moved = stored[0].toMap();
    moved["uv"] = QVariantList{QPointF(0.9, 0.1)};
    stored[0] = moved;

    const ScenePickerData::Result reused = picker.Build(lights, stored);
    EXPECT_EQ(reused.data[0].toMap().value("uv"), moved.value("uv"));
    EXPECT_FALSE(reused.black);
    EXPECT_FALSE(reused.white);

    const qirstream::LightList changed{Light("a", qirstream::Color(1, 0, 0)), Light("b", qirstream::Color(0, 1, 0))};
    const ScenePickerData::Result fresh = picker.Build(changed, stored);
    EXPECT_NE(fresh.data[0].toMap().value("uv"), moved.value("uv")) << "one changed colour recomputes all";
}

TEST(UiScenePickerData, FlagsOfNoLightsAndOfBlackLights) {
    ScenePickerData picker(QuarterImage(true));
    const ScenePickerData::Result none = picker.Build({}, {});
    EXPECT_TRUE(none.data.isEmpty());
    EXPECT_TRUE(none.black);
    EXPECT_TRUE(none.white);

    const ScenePickerData::Result off = picker.Build({Light("a", qirstream::Color(0, 0, 0), false)}, {});
    EXPECT_TRUE(off.black);
    EXPECT_TRUE(off.white);
    const ScenePickerData::Result on = picker.Build({Light("a", qirstream::Color(0, 0, 0), true)}, {});
    EXPECT_FALSE(on.black);
    EXPECT_TRUE(on.white);
}

TEST(UiScenePickerData, ParseClampsBrightnessAndReadsOnAsOne) {
    const QVariantList data{
        QVariantMap{{"id", "a"}, {"color", QVariantList{"#ff0000"}}, {"brightness", 1.7}, {"on", 2}},
        QVariantMap{{"id", "b"}, {"color", QVariantList{"#ff0000", "#0000ff"}}, {"brightness", 0.25}, {"on", true}},
        QVariantMap{{"id", "a"}, {"color", QVariantList{"#00ff00"}}, {"brightness", 0.5}, {"on", 1}},
    };
    const Corvane::SceneLightStates states = ScenePickerData::Parse(data);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FLOAT_EQ(states.at("a").brightness, 50.0f) << "a later entry with the same id replaces the earlier";
    EXPECT_TRUE(states.at("a").on);
    EXPECT_EQ(states.at("b").points.size(), 2u);
    EXPECT_FLOAT_EQ(states.at("b").brightness, 25.0f);

    const Corvane::SceneLightStates clamped = ScenePickerData::Parse({data[0]});
    EXPECT_FLOAT_EQ(clamped.at("a").brightness, 100.0f);
    EXPECT_FALSE(clamped.at("a").on);
    EXPECT_GT(clamped.at("a").points[0].first, clamped.at("a").points[0].second) << "red lies at large x";
}

TEST(UiScenePickerData, SamplingLooksOnlyInsideTheCircle) {
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0));
    image.setPixelColor(0, 0, QColor(255, 0, 0));  // a corner, outside the circle
    image.setPixelColor(5, 5, QColor(200, 0, 0));
    const auto found = Corvane::SampleImageColors(image, {{1.0f, 0.0f, 0.0f}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], QPoint(5, 5));
    EXPECT_EQ(Corvane::SampleImageColors(QImage(), {{1.0f, 0.0f, 0.0f}})[0], QPoint(0, 0));
}

#include <gtest/gtest.h>

#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <limits>
#include <vector>

#include "Source/UI/LocateColorsOnWheel.h"
#include "Source/UI/ScenePickerData.h"

using Corvane::ScenePickerData;

namespace {

// A picker picture with four coloured quarters, optionally around a black centre.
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

// A droplet's colour is opaque black only when the picture offers nothing to match: a black light
// is looked for as white, and the wheel's dark pixels are never chosen.
TEST(UiScenePickerData, FlagsOfNoLightsAndOfBlackLights) {
    const struct {
        const char* name;
        QImage picture;
        bool on;
        bool black;
        bool white;
    } cases[] = {
        {"off, on the picture's white", QuarterImage(true), false, false, false},
        {"on, on the picture's white", QuarterImage(true), true, false, false},
        {"off, without a picture", QImage(), false, true, true},
        {"on, without a picture", QImage(), true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScenePickerData picker(c.picture);
        const ScenePickerData::Result none = picker.Build({}, {});
        EXPECT_TRUE(none.data.isEmpty());
        EXPECT_TRUE(none.black);
        EXPECT_TRUE(none.white);
        const ScenePickerData::Result result = picker.Build({Light("a", qirstream::Color(0, 0, 0), c.on)}, {});
        EXPECT_EQ(result.black, c.black);
        EXPECT_EQ(result.white, c.white);
    }
}

// A dim white light is white at full brightness: its droplet sits on the wheel's white centre and
// keeps a white colour, so saving the scene keeps the light white.
TEST(UiScenePickerData, DimWhiteLandsOnTheWhiteCentreOfTheWheel) {
    ScenePickerData picker(QImage(":/UI/Images/DailyUI/IMG_color_picker@2x.png"));
    ASSERT_FALSE(picker.GetImage().isNull());
    for (const double level : {0.2, 0.5, 1.0}) {
        SCOPED_TRACE(level);
        const ScenePickerData::Result result = picker.Build({Light("a", qirstream::Color(level, level, level))}, {});
        const QVariantMap entry = result.data[0].toMap();
        const QPointF uv = entry.value("uv").toList()[0].toPointF();
        EXPECT_NEAR(uv.x(), 0.5, 0.02);
        EXPECT_NEAR(uv.y(), 0.5, 0.02);
        const QColor shown = entry.value("color").toList()[0].value<QColor>();
        EXPECT_GE(std::min({shown.red(), shown.green(), shown.blue()}), 245) << shown.name().toStdString();
    }
}

TEST(UiScenePickerData, ParseClampsBrightnessAndReadsOnAsOne) {
    const QVariantList data{
        QVariantMap{{"id", "a"}, {"color", QVariantList{"#ff0000"}}, {"brightness", 1.7}, {"on", 2}},
        QVariantMap{{"id", "b"}, {"color", QVariantList{"#ff0000", "#0000ff"}}, {"brightness", 0.25}, {"on", true}},
        QVariantMap{{"id", "a"}, {"color", QVariantList{"#00ff00"}}, {"brightness", 0.5}, {"on", 1}},
    };
    const Corvane::SceneLightStates states = ScenePickerData::Parse(data);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FLOAT_EQ(states.at("a").Brightness, 50.0f) << "a later entry with the same id replaces the earlier";
    EXPECT_TRUE(states.at("a").On);
    EXPECT_EQ(states.at("b").Colors.size(), 2u);
    EXPECT_FLOAT_EQ(states.at("b").Brightness, 25.0f);

    const Corvane::SceneLightStates clamped = ScenePickerData::Parse({data[0]});
    EXPECT_FLOAT_EQ(clamped.at("a").Brightness, 100.0f);
    EXPECT_FALSE(clamped.at("a").On);
    EXPECT_GT(clamped.at("a").Colors[0].first, clamped.at("a").Colors[0].second) << "red lies at large x";
}

// One entry per light in the order of the lights given, whether the droplets are found afresh or
// taken from stored data (entry i from stored entry i): the picker numbers its droplets by it.
TEST(UiScenePickerData, EntriesFollowTheOrderOfTheLights) {
    ScenePickerData picker(QuarterImage());
    const qirstream::LightList lights{Light("c", qirstream::Color(1, 0, 0)), Light("x", qirstream::Color(0, 1, 0)),
                                      Light("a", qirstream::Color(0, 0, 1)), Light("b", qirstream::Color(1, 1, 1))};
    QVariantList stored = picker.Build(lights, {}).data;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        QVariantMap entry = stored[i].toMap();
        entry["uv"] = QVariantList{QPointF(0.1 * static_cast<double>(i + 1), 0.5)};
        stored[i] = entry;
    }
    const struct {
        const char* name;
        QVariantList stored;
    } cases[] = {{"found afresh", {}}, {"reused", stored}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantList data = picker.Build(lights, c.stored).data;
        std::string ids;
        for (qsizetype i = 0; i < data.size(); ++i) {
            const QVariantMap entry = data[i].toMap();
            ids += entry.value("id").toString().toStdString();
            EXPECT_EQ(entry.value("rawColor").value<QColor>(), ScenePickerData::RawColor(*lights[size_t(i)]));
            if (!c.stored.isEmpty()) {
                EXPECT_EQ(entry.value("uv"), c.stored[i].toMap().value("uv")) << "entry " << i;
            }
        }
        EXPECT_EQ(ids, "cxab");
    }
}

namespace {

// A 10 x 10 black picture with the given pixels.
QImage Picture(const std::vector<std::pair<QPoint, QColor>>& pixels) {
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0));
    for (const auto& [point, color] : pixels) {
        image.setPixelColor(point, color);
    }
    return image;
}

}  // namespace

// Colours are compared at full brightness, inside the inscribed circle only, never with near-black
// pixels; the first of equally close pixels in row order wins.
TEST(UiLocateColorsOnWheel, ComparesColoursAtFullBrightness) {
    const struct {
        const char* name;
        QImage picture;
        Corvane::ColorTarget target;
        QPoint expected;
    } cases[] = {
        {"a dim pixel of the hue matches as well as a bright one: the first wins",
         Picture({{{5, 5}, QColor(100, 0, 0)}, {{6, 6}, QColor(255, 0, 0)}}), {1.0f, 0.0f, 0.0f}, {5, 5}},
        {"a dim target finds its hue, not a dark pixel",
         Picture({{{5, 5}, QColor(40, 40, 40)}, {{6, 6}, QColor(0, 0, 255)}, {{4, 4}, QColor(255, 0, 0)}}),
         {0.1f, 0.0f, 0.0f}, {4, 4}},
        {"a dim white finds white, not a dark blue",
         Picture({{{5, 5}, QColor(51, 51, 255)}, {{6, 6}, QColor(250, 250, 250)}}), {0.2f, 0.2f, 0.2f}, {6, 6}},
        {"a black target is looked for as white", Picture({{{5, 5}, QColor(255, 0, 0)}, {{3, 6}, QColor(90, 90, 90)}}),
         {0.0f, 0.0f, 0.0f}, {3, 6}},
        {"near-black pixels are never chosen",
         Picture({{{5, 5}, QColor(2, 2, 2)}, {{6, 6}, QColor(0, 200, 0)}}), {1.0f, 1.0f, 1.0f}, {6, 6}},
        {"just above near-black counts, as white", Picture({{{5, 5}, QColor(3, 3, 3)}, {{6, 6}, QColor(0, 200, 0)}}),
         {1.0f, 1.0f, 1.0f}, {5, 5}},
        {"corners lie outside the circle", Picture({{{0, 0}, QColor(255, 0, 0)}, {{5, 5}, QColor(0, 0, 255)}}),
         {1.0f, 0.0f, 0.0f}, {5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<Corvane::WheelLocation>> found;
        Corvane::LocateColorsOnWheel(c.picture, {{c.target}}, found);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0].size(), 1u);
        EXPECT_EQ(QPoint(static_cast<int>(found[0][0].x), static_cast<int>(found[0][0].y)), c.expected);
    }
}

// One result group per target group: new results are appended to what a group holds, surplus groups
// are dropped, and a target that matches nothing keeps {0, 0, largest float}.
TEST(UiLocateColorsOnWheel, ResultGroupsFollowTheTargetGroups) {
    const float none = std::numeric_limits<float>::max();
    std::vector<std::vector<Corvane::WheelLocation>> found{{{7, 7, 0.5f}}, {}, {{1, 1, 1.0f}}};
    const QImage red = Picture({{{5, 5}, QColor(255, 0, 0)}});
    Corvane::LocateColorsOnWheel(red, {{{1.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}}}, found);
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(found[0].size(), 2u);
    EXPECT_EQ(found[0][0].x, 7u) << "what the group held stays";
    EXPECT_EQ(found[0][1].x, 5u);
    EXPECT_FLOAT_EQ(found[0][1].d, 0.0f);
    ASSERT_EQ(found[1].size(), 2u);
    EXPECT_EQ(found[1][0].x, 5u) << "red is the closest there is to blue";
    EXPECT_FLOAT_EQ(found[1][0].d, 2.0f);

    const QImage black = Picture({});
    for (const QImage& empty : {QImage(), black}) {
        std::vector<std::vector<Corvane::WheelLocation>> nothing;
        Corvane::LocateColorsOnWheel(empty, {{{1.0f, 0.0f, 0.0f}}}, nothing);
        ASSERT_EQ(nothing.size(), 1u);
        ASSERT_EQ(nothing[0].size(), 1u);
        EXPECT_EQ(nothing[0][0].x, 0u);
        EXPECT_EQ(nothing[0][0].y, 0u);
        EXPECT_EQ(nothing[0][0].d, none);
    }
}

// Places remembered from earlier scenes are the ones a first look gives, whatever the light order
// and whichever colours the scene shares with earlier ones.
TEST(UiScenePickerData, RememberedPlacesAreThoseAFirstLookFinds) {
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            image.setPixelColor(x, y, QColor(x * 4, y * 4, 255 - x * 2));
        }
    }
    const std::vector<qirstream::Color> colours{qirstream::Color(1, 0.2, 0.5), qirstream::Color(0.3, 0.9, 0.4),
                                                qirstream::Color(0.6, 0.6, 0.9), qirstream::Color(0.1, 0.4, 1)};
    const auto lightsOf = [&](const std::vector<size_t>& picks) {
        qirstream::LightList lights;
        for (const size_t pick : picks) {
            lights.push_back(Light(std::to_string(pick), colours[pick]));
        }
        return lights;
    };
    ScenePickerData remembering(image);
    for (const std::vector<size_t>& scene : std::vector<std::vector<size_t>>{{0, 1}, {1, 2, 0}, {3, 3, 1}, {2}}) {
        const auto lights = lightsOf(scene);
        const auto remembered = remembering.ComputePickerPositions(lights);
        const auto fresh = ScenePickerData(image).ComputePickerPositions(lights);
        ASSERT_EQ(remembered.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(remembered[i].positions, fresh[i].positions) << "light " << i << " of a scene";
        }
    }
}

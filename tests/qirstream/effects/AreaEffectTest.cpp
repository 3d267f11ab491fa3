#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/model/Area.h"
#include "qirstream/model/CuboidArea.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;
using effects_test::make_light;
using effects_test::Rgba;
using effects_test::same_rgba;

namespace {

CuboidArea left_box(bool inverted = false)
{
    return CuboidArea(Location(-1, 1, 1), Location(0, -1, -1), "left", inverted);
}

AnimationPtr constant(double value)
{
    return std::make_shared<ConstantAnimation>(value);
}

std::shared_ptr<AreaEffect> orange_left(bool inverted = false)
{
    auto effect = std::make_shared<AreaEffect>("background", 0, false);
    effect->SetArea(left_box(inverted));
    effect->SetFixedColor(Color(1, 0.5, 0));
    return effect;
}

TEST(AreaEffectTest, ColoursLightsInsideItsAreasOnly)
{
    AreaEffect empty("background", 0, false);
    EXPECT_TRUE(same_rgba(empty.GetColor(make_light("1", -0.5, 0)), {0, 0, 0, 0}));

    struct Case {
        double x;
        Rgba plain;
        Rgba inverted;
    };
    const Case cases[] = {
        {-0.5, {1, 0.5, 0, 1}, {0, 0, 0, 0}},
        {0.5, {0, 0, 0, 0}, {1, 0.5, 0, 1}},
        {0.0, {1, 0.5, 0, 1}, {0, 0, 0, 0}}, // on the boundary
    };
    auto plain = orange_left();
    auto inverted = orange_left(true);
    for (const Case& c : cases) {
        EXPECT_TRUE(same_rgba(plain->GetColor(make_light("1", c.x, 0)), c.plain)) << c.x;
        EXPECT_TRUE(same_rgba(inverted->GetColor(make_light("1", c.x, 0)), c.inverted)) << c.x;
    }
}

TEST(AreaEffectTest, AreasAreCopiesAndSetAreaReplacesThemAll)
{
    AreaEffect effect("background", 0, false);
    CuboidArea box = left_box();
    effect.AddArea(box);
    effect.AddArea(Area(0.5, 1, 1, -1, "right", false));
    EXPECT_EQ(effect.GetAreas()->size(), 2u);
    // A light inside both overlapping areas gets the same colour as in one.
    effect.AddArea(left_box());
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", -0.5, 0)), {1, 1, 1, 1}));

    box.SetInverted(true);
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", 0.25, 0)), {0, 0, 0, 0}));

    effect.SetArea(box);
    ASSERT_EQ(effect.GetAreas()->size(), 1u);
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", 0.25, 0)), {1, 1, 1, 1}));
}

TEST(AreaEffectTest, IntensityComesBeforeTheColourAnimationRules)
{
    struct Case {
        double intensity;
        Rgba values;
        bool bound;
        double i; // < 0: no I animation
        Rgba expected;
    };
    const Case cases[] = {
        {-1, {1.5, 0.75, 0, 1.2}, false, -1, {1.5, 0.75, 0, 1.2}},
        {1, {1.5, 0.75, 0, 1.2}, false, -1, {1.0, 0.5, 0, 1.0}},
        {0.5, {0.8, 0.4, 0.2, 1}, false, -1, {0.4, 0.2, 0.1, 1}},
        {0, {0.8, 0.4, 0.2, 1}, false, -1, {0, 0, 0, 1}},
        {-1, {0.5, 0.25, 0, 1}, true, -1, {0.5, 0.25, 0, 0.5}},
        {-1, {1, 0.5, 0, 1}, false, 0.2, {0.2, 0.1, 0, 1}},
        {0.7, {1, 0.5, 0, 1}, false, 0.2, {0.2, 0.1, 0, 1}},
        {0, {1, 0.5, 0, 1}, false, 0.2, {0, 0, 0, 1}},
        // Intensity 0.5 first gives brightness 0.5, then I sets it to 0.4.
        {0.5, {1, 0.5, 0, 1}, false, 0.4, {0.4, 0.2, 0, 1}},
    };
    for (const Case& c : cases) {
        AreaEffect effect("background", 0, c.bound);
        effect.SetArea(left_box());
        effect.SetColorAnimation(constant(c.values.r), constant(c.values.g), constant(c.values.b));
        effect.SetFixedOpacity(c.values.a);
        effect.SetIntensity(c.intensity);
        if (c.i >= 0) {
            effect.SetIntensityAnimation(constant(c.i));
        }
        EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", -0.5, 0)), c.expected))
            << "intensity " << c.intensity << " I " << c.i;
    }
}

TEST(AreaEffectTest, JsonRoundTripKeepsColoursAndReplacesTheAreaList)
{
    auto effect = orange_left();
    effect->SetFixedOpacity(0.6);
    const std::string json = effects_test::to_json(*effect);
    auto read = effects_test::from_json<AreaEffect>(json);
    ASSERT_NE(read, nullptr) << json;
    EXPECT_EQ(effects_test::to_json(*read), json);
    for (double x : {-0.9, -0.1, 0.0, 0.1, 0.9}) {
        const LightPtr light = make_light("1", x, 0.3, -0.2);
        EXPECT_TRUE(same_rgba(read->GetColor(light), {effect->GetColor(light).GetR(), effect->GetColor(light).GetG(),
                                                        effect->GetColor(light).GetB(),
                                                        effect->GetColor(light).GetAlpha()}))
            << x;
    }

    effect->Deserialize(nullptr);
    EXPECT_TRUE(effect->GetAreas()->empty());

    const JSONNode odd = JSONNode::parse(R"({"type":"qirstream.AreaEffect","Areas":[{"type":"qirstream.Color"},)"
                                         R"({"type":"nope"},{"type":"qirstream.Area","TopLeft":{"type":"qirstream.Location","X":-1,"Y":1,"Z":0}}]})");
    effect->Deserialize(&odd);
    ASSERT_EQ(effect->GetAreas()->size(), 1u); // entries that are no area are skipped
}

} // namespace

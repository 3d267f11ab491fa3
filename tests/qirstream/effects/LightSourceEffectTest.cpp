#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/LightSourceEffect.h"
#include "qirstream/effects/SphereLightSourceEffect.h"
#include "qirstream/effects/TweenAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;
using effects_test::make_light;
using effects_test::same_rgba;

namespace {

AnimationPtr constant(double value)
{
    return std::make_shared<ConstantAnimation>(value);
}

double alpha_at(Effect& effect, double x, double y, double z)
{
    return effect.GetColor(make_light("1", x, y, z)).GetAlpha();
}

TEST(LightSourceEffectTest, DefaultSourcesFadeQuadraticallyToTheRadius)
{
    LightSourceEffect column("source", 0);
    SphereLightSourceEffect sphere("source", 0);
    struct Case {
        double x, y, z;
        double columnAlpha;
        double sphereAlpha;
    };
    const Case cases[] = {
        {0, 0, 0.7, 1.0, 0.51},
        {0.5, 0, 0, 0.75, 0.75},
        {0, 1, 0, 0.0, 0.0},
        {1, 1, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(alpha_at(column, c.x, c.y, c.z), c.columnAlpha) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(alpha_at(sphere, c.x, c.y, c.z), c.sphereAlpha, 1e-12) << c.x << "," << c.y << "," << c.z;
        const Color color = column.GetColor(make_light("1", c.x, c.y, c.z));
        EXPECT_EQ(color.GetR(), 1.0);
        EXPECT_EQ(color.GetG(), 1.0);
        EXPECT_EQ(color.GetB(), 1.0);
    }
}

TEST(LightSourceEffectTest, RadiusAndOpacityRules)
{
    LightSourceEffect effect("source", 0);
    for (double radius : {0.0, -1.0}) {
        effect.SetRadiusAnimation(constant(radius));
        EXPECT_EQ(alpha_at(effect, 0, 0, 0), 0.0) << radius;
        EXPECT_EQ(alpha_at(effect, 0.5, 0, 0), 0.0) << radius;
    }
    effect.SetRadiusAnimation(constant(2));
    effect.SetFixedOpacity(0.5);
    EXPECT_DOUBLE_EQ(alpha_at(effect, 1, 0, 0), 0.375);

    effect.SetFixedOpacity(1.5);
    EXPECT_DOUBLE_EQ(alpha_at(effect, 0, 0, 0), 1.5);
    effect.SetIntensity(1);
    EXPECT_DOUBLE_EQ(alpha_at(effect, 0, 0, 0), 1.0);
}

TEST(LightSourceEffectTest, ColourAnimationRulesComeBeforeTheIntensity)
{
    for (bool sphere : {false, true}) {
        std::shared_ptr<ColorAnimationEffect> effect;
        if (sphere) {
            effect = std::make_shared<SphereLightSourceEffect>("source", 0);
        } else {
            effect = std::make_shared<LightSourceEffect>("source", 0);
        }
        effect->SetFixedColor(Color(1, 0.5, 0));
        effect->SetIntensityAnimation(constant(0.4));
        EXPECT_TRUE(same_rgba(effect->GetColor(make_light("1", 0, 0)), {0.4, 0.2, 0, 1}));
        // I first (0.4), then the intensity 0.5: 0.2. The area effect gives 0.4 here.
        effect->SetIntensity(0.5);
        EXPECT_TRUE(same_rgba(effect->GetColor(make_light("1", 0, 0)), {0.2, 0.1, 0, 1}));
    }
}

TEST(LightSourceEffectTest, MovingSourceAnimatesFromEnabling)
{
    effects_test::ClockFixtureBase clock;
    LightSourceEffect effect("source", 0);
    effect.SetPositionAnimation(std::make_shared<TweenAnimation>(-1, 1, 1000, TweenType::Linear), constant(0));
    effect.SetRadiusAnimation(constant(0.5));
    EXPECT_EQ(effect.GetLength(), 1000.0);
    clock.clock->now = 5000;
    effect.Enable();
    clock.clock->now = 5750;
    effect.Render();
    EXPECT_DOUBLE_EQ(alpha_at(effect, 0.5, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(alpha_at(effect, 0.25, 0, 0), 0.75);
    EXPECT_EQ(alpha_at(effect, -0.5, 0, 0), 0.0);
}

TEST(LightSourceEffectTest, JsonRoundTripGivesTheSameColours)
{
    SphereLightSourceEffect sphere("s", 0);
    sphere.SetPositionAnimation(constant(0.2), constant(-0.3), constant(0.4));
    sphere.SetRadiusAnimation(constant(1.2));
    sphere.SetFixedColor(Color(0.9, 0.1, 0.3));
    LightSourceEffect column("c", 0);
    column.SetPositionAnimation(constant(-0.2), constant(0.6));
    column.SetRadiusAnimation(constant(0.8));
    for (ColorAnimationEffect* effect : std::initializer_list<ColorAnimationEffect*>{&sphere, &column}) {
        const std::string json = effects_test::to_json(*effect);
        auto read = effects_test::from_json<ColorAnimationEffect>(json);
        ASSERT_NE(read, nullptr) << json;
        EXPECT_EQ(read->GetTypeName(), effect->GetTypeName());
        EXPECT_EQ(effects_test::to_json(*read), json);
        for (double x : {-1.0, -0.5, 0.0, 0.3, 1.0}) {
            const LightPtr light = make_light("1", x, 0.1, 0.2);
            const Color expected = effect->GetColor(light);
            EXPECT_TRUE(same_rgba(read->GetColor(light),
                {expected.GetR(), expected.GetG(), expected.GetB(), expected.GetAlpha()}));
        }
    }
    EXPECT_NE(effects_test::to_json(sphere).find(R"("X":{"type":"qirstream.ConstantAnimation","Value":0.2},"Y")"
                                                 R"(:{"type":"qirstream.ConstantAnimation","Value":-0.3},"Z")"),
        std::string::npos)
        << effects_test::to_json(sphere);

    const JSONNode noRadius = JSONNode::parse(R"({"type":"qirstream.LightSourceEffect","Name":"c"})");
    column.Deserialize(&noRadius);
    EXPECT_EQ(column.GetRadius()->GetValue(), 0.8);
}

} // namespace

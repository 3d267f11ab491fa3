#include "qirstream/effects/ManualEffect.h"
#include "qirstream/effects/Mixer.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;
using effects_test::make_light;
using effects_test::Rgba;
using effects_test::same_rgba;

namespace {

TEST(ManualEffectTest, GivesTheLastStoredColourAndNothingForOtherLights)
{
    ManualEffect effect("light", 0);
    EXPECT_TRUE(effect.IsDisabled());
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", 0, 0)), {0, 0, 0, 0}));

    effect.SetColor("1", Color(0.1, 0.2, 0.3, 1));
    effect.SetColor("1", Color(0.8, 0.4, 0.2, 0.9));
    effect.SetColor("unused", Color(1, 1, 1, 1));
    const LightPtr light = make_light("1", 0, 0);
    EXPECT_TRUE(same_rgba(effect.GetColor(light), {0.8, 0.4, 0.2, 0.9}));
    EXPECT_TRUE(same_rgba(effect.GetColor(light), {0.8, 0.4, 0.2, 0.9}));
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("2", 0, 0)), {0, 0, 0, 0}));
}

TEST(ManualEffectTest, IntensityScalesBrightnessAndClampsButLeavesTheStoredColour)
{
    struct Case {
        double intensity;
        Color stored;
        Rgba expected;
    };
    const Case cases[] = {
        {-1.0, Color(1.5, 0.4, 0.2, 1.2), {1.5, 0.4, 0.2, 1.2}},
        {0.5, Color(0.8, 0.4, 0.2, 1), {0.4, 0.2, 0.1, 1}},
        {2.0, Color(0.8, 0.4, 0.2, 1), {1.0, 0.5, 0.25, 1}},
        {0.0, Color(0.8, 0.4, 0.2, 1), {0, 0, 0, 1}},
        {3.0, Color(0, 0, 0, 1.5), {0, 0, 0, 1}},
        {1.0, Color(1.5, 0.75, 0, 1.2), {1.0, 0.5, 0, 1}},
    };
    for (const Case& c : cases) {
        ManualEffect effect("light", 0);
        effect.SetColor("7", c.stored);
        effect.SetIntensity(c.intensity);
        const LightPtr light = make_light("7", 0, 0);
        EXPECT_TRUE(same_rgba(effect.GetColor(light), c.expected)) << c.intensity;
        // Asking again gives the same: the stored colour is not scaled in place.
        EXPECT_TRUE(same_rgba(effect.GetColor(light), c.expected)) << c.intensity;
    }
}

TEST(ManualEffectTest, SerialisesAsItsBaseWithoutColours)
{
    ManualEffect effect("light", 3);
    effect.SetColor("1", Color(1, 0, 0, 1));
    EXPECT_EQ(effect.GetTypeName(), "qirstream.ManualEffect");
    EXPECT_EQ(effects_test::to_json(effect), R"({"type":"qirstream.ManualEffect","Name":"light"})");
}

TEST(ManualEffectTest, UnstoredLightKeepsTheLowerLayerInTheMix)
{
    Mixer mixer;
    mixer.SetGroup(effects_test::make_group({make_light("1", 0, 0), make_light("2", 0, 0)}));
    auto below = std::make_shared<ManualEffect>("below", 0);
    below->SetColor("1", Color(0, 0, 1, 1));
    below->SetColor("2", Color(0, 0, 1, 1));
    below->Enable();
    auto above = std::make_shared<ManualEffect>("above", 1);
    above->SetColor("1", Color(1, 0, 0, 1));
    above->Enable();
    mixer.AddEffect(above);
    mixer.AddEffect(below);
    mixer.Render();
    const auto lights = *mixer.GetGroup()->GetLights();
    EXPECT_TRUE(same_rgba(lights[0]->GetColor(), {1, 0, 0, 1}));
    EXPECT_TRUE(same_rgba(lights[1]->GetColor(), {0, 0, 1, 1}));
}

} // namespace

#include "qirstream/effects/ExplosionEffect.h"
#include "qirstream/effects/SequenceAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;
using effects_test::make_light;
using effects_test::Rgba;
using effects_test::same_rgba;

namespace {

class ExplosionEffectTest : public ::testing::Test, public effects_test::ClockFixtureBase {
protected:
    ExplosionEffectTest()
    {
        effect.PrepareEffect(Color(1, 0.5, 0, 1), Location(0.5, 0, 0), 1000, 1, 200, 100);
        clock->now = 10000;
        effect.Enable();
    }

    void At(int64_t t)
    {
        clock->now = 10000 + t;
        effect.Render();
    }

    ExplosionEffect effect{"", 0};
};

TEST_F(ExplosionEffectTest, FlashRisesAndFallsOverItsDuration)
{
    At(0);
    for (double x : {0.5, 0.75, 1.0}) {
        EXPECT_EQ(effect.GetColor(make_light("1", x, 0)).GetAlpha(), 0.0) << x;
    }

    At(100);
    EXPECT_DOUBLE_EQ(effect.GetI()->GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(effect.GetRadius()->GetValue(), 0.5);
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", 0.5, 0, 0)), {1, 0.5, 0, 1}));
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", 0.75, 0, 0.9)), {1, 0.5, 0, 0.75}));
    EXPECT_EQ(effect.GetColor(make_light("1", 1.0, 0, 0)).GetAlpha(), 0.0);

    At(550);
    EXPECT_DOUBLE_EQ(effect.GetI()->GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(effect.GetRadius()->GetValue(), 0.5625);
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("1", 0.5, 0, 0)), {0.5, 0.25, 0, 1}));
}

TEST_F(ExplosionEffectTest, LengthIsTheDurationWhateverTheRiseTimes)
{
    EXPECT_EQ(effect.GetLength(), 1000.0);
    struct Case {
        double given;
        double stored;
    };
    const Case cases[] = {{-50, 0}, {5000, 1000}, {300, 300}, {0, 0}, {1000, 1000}};
    for (const Case& c : cases) {
        effect.PrepareEffect(Color(1, 1, 1, 1), Location(), 1000, 1, c.given, c.given);
        EXPECT_EQ(effect.GetRadiusRiseTime(), c.stored) << c.given;
        EXPECT_EQ(effect.GetIntensityRiseTime(), c.stored) << c.given;
        EXPECT_EQ(effect.GetLength(), 1000.0) << c.given;
    }
}

TEST_F(ExplosionEffectTest, ZeroDurationNeverShowsAndIsEndless)
{
    effect.PrepareEffect(Color(1, 1, 1, 1), Location(0, 0, 0), 0, 1, 100, 100);
    EXPECT_EQ(effect.GetIntensityRiseTime(), 0.0);
    EXPECT_TRUE(effect.IsEndless());
    effect.Enable();
    for (int64_t t : {0, 16, 500}) {
        At(t);
        EXPECT_EQ(effect.GetColor(make_light("1", 0, 0)).GetAlpha(), 0.0) << t;
    }
}

TEST_F(ExplosionEffectTest, SerialisesItsAnimationsOnly)
{
    EXPECT_EQ(effect.GetTypeName(), "qirstream.ExplosionEffect");
    const std::string json = effects_test::to_json(effect);
    EXPECT_EQ(json.rfind(R"({"type":"qirstream.ExplosionEffect","Name":"","Speed":)", 0), 0u) << json;
    EXPECT_NE(json.find(R"("I":{"type":"qirstream.SequenceAnimation")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("Radius":{"type":"qirstream.SequenceAnimation")"), std::string::npos) << json;
    for (const char* absent : {"Duration", "RiseTime", "Location", "Color\""}) {
        EXPECT_EQ(json.find(absent), std::string::npos) << absent;
    }
    // The builder has no row for it.
    EXPECT_EQ(effects_test::from_json<Effect>(json), nullptr);
}

} // namespace

#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/RandomAnimation.h"
#include "qirstream/model/QirMath.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qirstream;

namespace {

TEST(ConstantAnimationTest, KeepsItsValueAndWritesLengthOnlyWhenFinite)
{
    ConstantAnimation endless(0.7);
    for (double marker : {0.0, 500.0, 1e12}) {
        endless.SetMarker(marker);
        EXPECT_EQ(endless.GetValue(), 0.7);
    }
    EXPECT_TRUE(endless.IsEndless());
    EXPECT_EQ(effects_test::to_json(endless), R"({"type":"qirstream.ConstantAnimation","Value":0.7})");
    auto read = effects_test::from_json<ConstantAnimation>(effects_test::to_json(endless));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLength(), Animation::Endless);
    EXPECT_EQ(read->GetValue(), 0.7);

    ConstantAnimation finite(0.3, 1000);
    finite.SetMarker(999);
    EXPECT_TRUE(finite.IsPlaying());
    finite.SetMarker(1000);
    EXPECT_FALSE(finite.IsPlaying());
    EXPECT_EQ(effects_test::to_json(finite), R"({"type":"qirstream.ConstantAnimation","Value":0.3,"Length":1000})");

    ConstantAnimation zero(0.3, 0);
    EXPECT_FALSE(zero.IsPlaying());
}

TEST(RandomAnimationTest, JsonDefaults)
{
    RandomAnimation random;
    EXPECT_EQ(effects_test::to_json(random), R"({"type":"qirstream.Rand","MinValue":0,"MaxValue":1,)"
                                             R"("MinInterval":500,"MaxInterval":1000,"TweenType":"Linear"})");
    auto read = effects_test::from_json<RandomAnimation>(R"({"type":"qirstream.Rand"})");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetMinValue(), 0);
    EXPECT_EQ(read->GetMaxValue(), 1);
    EXPECT_EQ(read->GetMinInterval(), 500);
    EXPECT_EQ(read->GetMaxInterval(), 1000);
    EXPECT_EQ(read->GetTweenType(), TweenType::Linear);
    EXPECT_TRUE(read->IsEndless());

    auto sine = effects_test::from_json<RandomAnimation>(
        R"({"type":"qirstream.Rand","TweenType":"EaseInOutSine","Length":1200})");
    ASSERT_NE(sine, nullptr);
    EXPECT_EQ(sine->GetTweenType(), TweenType::EaseInOutSine);
    EXPECT_EQ(sine->GetLength(), 1200);
    auto unknown = effects_test::from_json<RandomAnimation>(R"({"type":"qirstream.Rand","TweenType":"Sine"})");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetTweenType(), TweenType::EaseInOutQuad);
}

TEST(RandomAnimationTest, WalkContinuesFromTheLastValueProduced)
{
    struct Case {
        double position;
        double value;
    };
    const Case cases[] = {{0, 0}, {500, 0.25}, {1000, 0.25}, {1500, 0.375}};
    RandomAnimation random(0.5, 0.5, 1000, 1000, TweenType::Linear, Animation::Endless);
    for (const Case& c : cases) {
        random.SetMarker(c.position);
        EXPECT_DOUBLE_EQ(random.GetValue(), c.value) << c.position;
    }
}

TEST(RandomAnimationTest, LastStepIsCutAtTheLength)
{
    RandomAnimation random(0.5, 0.5, 1000, 1000, TweenType::Linear, 1200);
    for (double position : {0.0, 500.0, 1000.0}) {
        random.SetMarker(position);
    }
    EXPECT_DOUBLE_EQ(random.GetValue(), 0.25); // the second step begins at 0.25
    random.SetMarker(1100);
    // 100 of the 200 ms that remain: halfway from 0.25 to 0.5.
    EXPECT_DOUBLE_EQ(random.GetValue(), 0.375);
}

TEST(RandomAnimationTest, BeyondItsLengthEachUpdateJumpsToAFreshTarget)
{
    QirMath::seedRandom(12345);
    RandomAnimation random(0.0, 1.0, 1000, 1000, TweenType::Linear, 1200);
    random.SetMarker(0);
    random.SetMarker(1000);
    random.SetMarker(1250);
    const double first = random.GetValue();
    random.SetMarker(1300);
    const double second = random.GetValue();
    EXPECT_NE(first, second);
    for (double value : {first, second}) {
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_GE(value, 0.0);
        EXPECT_LT(value, 1.0);
    }
}

TEST(RandomAnimationTest, TargetsStayBetweenSwappedBoundsAndZeroIntervalsStayFinite)
{
    QirMath::seedRandom(7);
    RandomAnimation swapped(0.8, 0.2, 0, 0, TweenType::EaseInOutSine, Animation::Endless);
    for (double position = 0; position < 50; position += 1) {
        swapped.SetMarker(position);
        EXPECT_TRUE(std::isfinite(swapped.GetValue())) << position;
        EXPECT_GE(swapped.GetValue(), 0.2);
        EXPECT_LE(swapped.GetValue(), 0.8);
    }
}

TEST(RandomAnimationTest, MovingBackStartsANewStepInsideTheRange)
{
    RandomAnimation random(0.5, 0.5, 1000, 1000, TweenType::Linear, Animation::Endless);
    random.SetMarker(0);
    random.SetMarker(2500);
    random.Restart();
    EXPECT_GE(random.GetValue(), 0.0);
    EXPECT_LE(random.GetValue(), 0.5);
    random.SetMarker(500);
    EXPECT_GE(random.GetValue(), 0.0);
    EXPECT_LE(random.GetValue(), 0.5);
}

TEST(RandomAnimationTest, CloneHasItsOwnStep)
{
    auto random = std::make_shared<RandomAnimation>(0.5, 0.5, 1000, 1000, TweenType::Linear, Animation::Endless);
    random->SetMarker(0);
    random->SetMarker(500);
    AnimationPtr clone = random->Clone();
    random.reset();
    clone->SetMarker(600);
    EXPECT_TRUE(std::isfinite(clone->GetValue()));
    EXPECT_EQ(clone->GetTypeName(), "qirstream.Rand");
}

} // namespace

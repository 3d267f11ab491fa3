#include "qirstream/effects/TweenAnimation.h"
#include "qirstream/effects/TweenType.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace qirstream;

namespace {

TEST(TweenTypeTest, NamesAndFallbacks)
{
    EXPECT_EQ(TweenTypeToString(TweenType::Linear), "Linear");
    EXPECT_EQ(TweenTypeToString(TweenType::EaseInOutQuad), "EaseInOutQuad");
    EXPECT_EQ(TweenTypeToString(TweenType::EaseInOutSine), "EaseInOutSine");
    EXPECT_EQ(TweenTypeToString(static_cast<TweenType>(3)), "Linear");
    EXPECT_EQ(TweenTypeToString(static_cast<TweenType>(-1)), "Linear");

    struct Case {
        const char* name;
        TweenType type;
    };
    const Case cases[] = {
        {"Linear", TweenType::Linear},
        {"EaseInOutQuad", TweenType::EaseInOutQuad},
        {"EaseInOutSine", TweenType::EaseInOutSine},
        {"linear", TweenType::EaseInOutQuad},
        {"", TweenType::EaseInOutQuad},
        {"2", TweenType::EaseInOutQuad},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TweenTypeFromString(c.name), c.type) << c.name;
    }
}

TEST(TweenTypeTest, AttributeReadsDefaultWhenMissingAndQuadForUnknownText)
{
    struct Case {
        const char* json;
        TweenType type;
    };
    const Case cases[] = {
        {R"({})", TweenType::Linear},
        {R"({"TweenType": 2})", TweenType::EaseInOutQuad},
        {R"({"TweenType": "EaseInOutSine"})", TweenType::EaseInOutSine},
        {R"({"TweenType": "Sine"})", TweenType::EaseInOutQuad},
    };
    for (const Case& c : cases) {
        const JSONNode node = JSONNode::parse(c.json);
        TweenType type = TweenType::EaseInOutSine;
        Animation::DeserializeTweenType(&node, "TweenType", &type, TweenType::Linear);
        EXPECT_EQ(type, c.type) << c.json;
    }
    TweenAnimation five(0, 1, 1000, static_cast<TweenType>(5));
    auto read = effects_test::from_json<TweenAnimation>(effects_test::to_json(five));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTweenType(), TweenType::Linear);
}

TEST(TweenAnimationTest, CurvesAtTheSpecifiedPositions)
{
    struct Case {
        TweenType type;
        double position;
        double value;
    };
    const Case cases[] = {
        {TweenType::Linear, 250, 0.25},
        {TweenType::EaseInOutQuad, 250, 0.125},
        {TweenType::EaseInOutSine, 250, 0.1464466094067262},
        {TweenType::Linear, 750, 0.75},
        {TweenType::EaseInOutQuad, 750, 0.875},
        {TweenType::EaseInOutSine, 750, 0.8535533905932737},
        {TweenType::Linear, 500, 0.5},
        {TweenType::EaseInOutQuad, 500, 0.5},
        {TweenType::EaseInOutSine, 500, 0.49999999999999994},
        {TweenType::Linear, 1200, 1},
        {TweenType::EaseInOutQuad, 1200, 1},
        {TweenType::EaseInOutSine, 1200, 1},
        {TweenType::Linear, 0, 0},
        {TweenType::Linear, 1000, 1},
        {TweenType::Linear, -500, -0.5}, // not clamped
    };
    for (const Case& c : cases) {
        TweenAnimation tween(0, 1, 1000, c.type);
        tween.SetMarker(c.position);
        EXPECT_DOUBLE_EQ(tween.GetValue(), c.value) << TweenTypeToString(c.type) << " at " << c.position;
    }
}

TEST(TweenAnimationTest, UnknownTweenTypeLeavesTheValue)
{
    TweenAnimation tween(0, 1, 1000, static_cast<TweenType>(7));
    tween.SetValue(0.33);
    tween.SetMarker(500);
    EXPECT_EQ(tween.GetValue(), 0.33);
    EXPECT_EQ(tween.GetTimeForValue(0.33), 0.0);
}

TEST(TweenAnimationTest, WithoutBeginStartsFromItsCurrentValue)
{
    TweenAnimation tween(1, 1000, TweenType::Linear);
    tween.SetValue(0.4);
    tween.SetMarker(0);
    EXPECT_DOUBLE_EQ(tween.GetValue(), 0.4);
    tween.SetMarker(500);
    EXPECT_DOUBLE_EQ(tween.GetValue(), 0.7);
    tween.Restart();
    tween.SetValue(0.2);
    tween.SetMarker(0);
    EXPECT_DOUBLE_EQ(tween.GetValue(), 0.2);
}

TEST(TweenAnimationTest, NegativeZeroBecomesPositive)
{
    TweenAnimation tween(-0.0, -0.0, 1000, TweenType::Linear);
    tween.SetMarker(500);
    EXPECT_EQ(tween.GetValue(), 0.0);
    EXPECT_FALSE(std::signbit(tween.GetValue()));
}

TEST(TweenAnimationTest, ZeroOrNegativeTimeGivesTheEndAtOnce)
{
    for (double time : {0.0, -10.0, std::nan("")}) {
        TweenAnimation tween(0.2, 0.8, time, TweenType::EaseInOutSine);
        for (double position : {-5.0, 0.0, 5.0}) {
            tween.SetMarker(position);
            EXPECT_DOUBLE_EQ(tween.GetValue(), 0.8) << time << " at " << position;
        }
    }
}

TEST(TweenAnimationTest, JsonForm)
{
    TweenAnimation tween;
    EXPECT_EQ(effects_test::to_json(tween),
        R"({"type":"qirstream.TweenAnimation","TweenType":"Linear","Begin":0,"End":1,"Time":1000})");
    TweenAnimation open(0.5, 200, TweenType::EaseInOutSine);
    EXPECT_EQ(effects_test::to_json(open),
        R"({"type":"qirstream.TweenAnimation","TweenType":"EaseInOutSine","End":0.5,"Time":200})");
    auto read = effects_test::from_json<TweenAnimation>(effects_test::to_json(open));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->GetBeginValuePresent());
    EXPECT_EQ(read->GetEnd(), 0.5);
    EXPECT_EQ(read->GetTime(), 200);

    auto notPresent = effects_test::from_json<TweenAnimation>(
        R"({"type":"qirstream.TweenAnimation","Begin":0.2,"BeginValuePresent":false})");
    ASSERT_NE(notPresent, nullptr);
    EXPECT_FALSE(notPresent->GetBeginValuePresent());
    notPresent->SetValue(0.6);
    notPresent->SetMarker(0);
    EXPECT_DOUBLE_EQ(notPresent->GetBegin(), 0.6);

    auto ignored = effects_test::from_json<TweenAnimation>(
        R"({"type":"qirstream.TweenAnimation","BeginValuePresent":true})");
    ASSERT_NE(ignored, nullptr);
    EXPECT_FALSE(ignored->GetBeginValuePresent());
    EXPECT_EQ(ignored->GetEnd(), 1);
    EXPECT_EQ(ignored->GetTime(), 1000);
}

TEST(TweenAnimationTest, TimeForValue)
{
    struct Case {
        TweenAnimation tween;
        double value;
        double time;
    };
    const Case cases[] = {
        {TweenAnimation(), 0.5, 500},
        {TweenAnimation(1, 0, 1000, TweenType::Linear), 0.25, 750},
        {TweenAnimation(), 2.0, 0},
        {TweenAnimation(), 1.0, 1000},
        {TweenAnimation(0, 1, 1000, TweenType::EaseInOutSine), 0.5, 0},
        {TweenAnimation(0, 1, 1000, TweenType::EaseInOutQuad), 0.1, 224},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tween.GetTimeForValue(c.value), c.time) << c.value;
    }
}

TEST(TweenAnimationTest, TimeForValueOnAnEndlessTweenIsBounded)
{
    TweenAnimation endless(0, 1, Animation::Endless, TweenType::Linear);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(endless.GetTimeForValue(0.5), 0.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    TweenAnimation huge(0, 1, 1e300, TweenType::Linear);
    EXPECT_EQ(huge.GetTimeForValue(1e300), 0.0);
}

TEST(TweenAnimationTest, CloneKeepsThePlayingState)
{
    TweenAnimation tween(1, 1000, TweenType::Linear);
    tween.SetValue(0.5);
    tween.SetMarker(500);
    auto clone = std::dynamic_pointer_cast<TweenAnimation>(tween.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetMarker(), 500);
    EXPECT_DOUBLE_EQ(clone->GetValue(), 0.75);
    // Begin is already captured: no new capture on the next update.
    clone->SetValue(0.0);
    clone->SetMarker(0);
    EXPECT_DOUBLE_EQ(clone->GetValue(), 0.5);
}

} // namespace

#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/RepeatableAnimation.h"
#include "qirstream/effects/TweenAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qirstream;

namespace {

// A repeatable animation whose value is the position it was evaluated at.
class Ramp : public RepeatableAnimation {
public:
    Ramp(double length, double repeatTimes)
        : RepeatableAnimation(repeatTimes)
        , length_(length)
    {
    }
    std::string GetTypeName() const override { return "test.Ramp"; }
    void UpdateValue(double& value, double position) override { value = position; }
    double GetLength() const override { return length_; }
    AnimationPtr Clone() const override { return std::make_shared<Ramp>(*this); }

private:
    double length_;
};

TEST(RepeatableAnimationTest, WrapsTheMarkerWhileRepeatsRemain)
{
    struct Case {
        double length;
        double repeatTimes;
        double marker;
        double wrapped;
        bool playing;
    };
    const Case cases[] = {
        {1000, 2, 2500, 500, true},
        {1000, 2, 3000, 3000, false}, // 3 plays past: not wrapped
        {1000, 2, 2999, 999, true},
        {1000, 0, 700, 700, true},
        {1000, 0, 1000, 1000, false}, // strict comparison
        {1000, 1.5, 2200, 2200, true}, // 2 plays past 1.5 repeats
        {1000, 1.5, 1500, 500, true},
        {1000, Animation::Endless, 123456, 456, true},
        {0, 3, 50, 50, false}, // no length: marker kept
    };
    for (const Case& c : cases) {
        Ramp ramp(c.length, c.repeatTimes);
        ramp.SetMarker(c.marker);
        EXPECT_DOUBLE_EQ(ramp.GetMarker(), c.wrapped) << c.length << " x " << c.repeatTimes << " at " << c.marker;
        EXPECT_DOUBLE_EQ(ramp.GetValue(), c.wrapped);
        EXPECT_EQ(ramp.IsPlaying(), c.playing) << c.marker;
    }
}

TEST(RepeatableAnimationTest, TotalLengthAndEndlessness)
{
    EXPECT_DOUBLE_EQ(Ramp(1000, 2).GetTotalLength(), 3000);
    EXPECT_DOUBLE_EQ(Ramp(1000, 0).GetTotalLength(), 1000);
    EXPECT_DOUBLE_EQ(Ramp(1000, 1.5).GetTotalLength(), 2500);
    EXPECT_TRUE(Ramp(1000, Animation::Endless).IsEndless());
    EXPECT_TRUE(Ramp(Animation::Endless, 0).IsEndless());
    EXPECT_FALSE(Ramp(1000, 5).IsEndless());
    // Infinity is not the endless mark.
    EXPECT_FALSE(Ramp(std::numeric_limits<double>::infinity(), 0).IsEndless());
}

TEST(RepeatableAnimationTest, TinyLengthDoesNotOverflowThePlayCount)
{
    Ramp ramp(1e-300, Animation::Endless);
    ramp.SetMarker(1e10);
    EXPECT_TRUE(std::isfinite(ramp.GetMarker()));
}

TEST(RepeatableAnimationTest, RepeatTimesIsWrittenOnlyWhenFinite)
{
    Ramp finite(1000, 2);
    EXPECT_EQ(effects_test::to_json(finite), R"({"type":"test.Ramp","RepeatTimes":2})");
    Ramp endless(1000, Animation::Endless);
    EXPECT_EQ(effects_test::to_json(endless), R"({"type":"test.Ramp"})");

    Ramp read(1000, 2);
    const JSONNode node = JSONNode::parse(R"({"type":"test.Ramp"})");
    read.Deserialize(&node);
    EXPECT_EQ(read.GetRepeatTimes(), Animation::Endless);
}

TEST(AnimationTest, BaseOperations)
{
    ConstantAnimation constant(0.3, 1000);
    EXPECT_EQ(constant.GetTimeForValue(0.3), 0.0);
    constant.SetMarker(400);
    constant.Restart();
    EXPECT_EQ(constant.GetMarker(), 0.0);
    constant.SetValue(0.9);
    EXPECT_EQ(constant.GetValue(), 0.9);

    auto list = MakeAnimationList(std::make_shared<ConstantAnimation>(1.0), std::make_shared<TweenAnimation>());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1]->GetTypeName(), "qirstream.TweenAnimation");
}

TEST(AnimationTest, IsPlayingIsFalseForNotANumber)
{
    Ramp ramp(1000, 0);
    ramp.SetMarker(std::nan(""));
    EXPECT_FALSE(ramp.IsPlaying());
}

} // namespace

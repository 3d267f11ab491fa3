#include "qirstream/effects/ColorAnimationEffect.h"
#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/Mixer.h"
#include "qirstream/effects/TweenAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

// The smallest concrete colour effect: every light gets (R, G, B, A), with
// the intensity and the opacity binding applied.
class PaintEffect : public ColorAnimationEffect {
public:
    PaintEffect(const std::string& name = "", uint32_t layer = 0, bool bound = false)
        : ColorAnimationEffect(name, layer, bound)
    {
    }
    std::string GetTypeName() const override { return "qirstream.PaintEffect"; }
    Color GetColor(const LightPtr&) override
    {
        Color color(R->GetValue(), G->GetValue(), B->GetValue(), A->GetValue());
        ApplyIntensityAndOpacity(color);
        ApplyIntensity(color);
        return color;
    }
    void RenderUpdate() override { ++renderUpdates; }
    using Effect::ApplyIntensity;

    int renderUpdates = 0;
};

// An animation effect over a given list of animations.
class ListEffect : public AnimationEffect {
public:
    explicit ListEffect(AnimationListPtr animations)
        : AnimationEffect("list", 0)
        , animations_(std::move(animations))
    {
    }
    std::string GetTypeName() const override { return "qirstream.ListEffect"; }
    Color GetColor(const LightPtr&) override { return {}; }
    void RenderUpdate() override { ++renderUpdates; }
    AnimationListPtr GetAnimations() override { return std::make_shared<AnimationList>(*animations_); }

    int renderUpdates = 0;

private:
    AnimationListPtr animations_;
};

void expect_rgba(const Color& color, double r, double g, double b, double a)
{
    EXPECT_DOUBLE_EQ(color.GetR(), r);
    EXPECT_DOUBLE_EQ(color.GetG(), g);
    EXPECT_DOUBLE_EQ(color.GetB(), b);
    EXPECT_DOUBLE_EQ(color.GetAlpha(), a);
}

class EffectTest : public ::testing::Test, public effects_test::ClockFixtureBase {
};

TEST_F(EffectTest, StartsDisabledAndMovesBetweenStates)
{
    PaintEffect effect("name", 3);
    EXPECT_TRUE(effect.IsDisabled());
    EXPECT_FALSE(effect.IsEnabled());
    effect.Enable();
    EXPECT_TRUE(effect.IsEnabled());
    effect.Finish();
    EXPECT_TRUE(effect.IsFinished());
    EXPECT_FALSE(effect.IsEnabled());
    effect.Enable();
    EXPECT_TRUE(effect.IsEnabled());
    effect.Disable();
    EXPECT_TRUE(effect.IsDisabled());
    EXPECT_EQ(effect.GetLayer(), 3u);
}

TEST_F(EffectTest, IntensityRule)
{
    struct Case {
        Color in;
        double intensity;
        Color out;
    };
    const Case cases[] = {
        {Color(0.4, 0.2, 0, 0.7), 0.5, Color(0.2, 0.1, 0, 0.7)},
        {Color(0.4, 0.2, 0, 0.7), 3, Color(1.0, 0.5, 0, 0.7)},
        {Color(0.4, 0.2, 0, 0.7), -1, Color(0.4, 0.2, 0, 0.7)},
        {Color(0.4, 0.2, 0, 0.7), 0, Color(0, 0, 0, 0.7)},
        {Color(0, 0, 0, 0.7), 2, Color(0, 0, 0, 0.7)},
        {Color(0.4, 0.2, 0, 1.5), 1, Color(0.4, 0.2, 0, 1)}, // clamped
        {Color(2.0, 0.2, 0, 1.5), -1, Color(2.0, 0.2, 0, 1.5)}, // no intensity: unclamped
    };
    for (const Case& c : cases) {
        PaintEffect effect;
        effect.SetIntensity(c.intensity);
        Color color = c.in;
        effect.ApplyIntensity(color);
        expect_rgba(color, c.out.GetR(), c.out.GetG(), c.out.GetB(), c.out.GetAlpha());
    }
}

TEST_F(EffectTest, BaseJsonHoldsOnlyTypeAndName)
{
    PaintEffect effect("glow", 3);
    effect.Enable();
    effect.SetIntensity(0.5);
    const std::string json = effects_test::to_json(effect);
    EXPECT_EQ(json.rfind(R"({"type":"qirstream.PaintEffect","Name":"glow",)", 0), 0u) << json;
    PaintEffect read("old", 9);
    const JSONNode node = JSONNode::parse(json);
    read.Deserialize(&node);
    EXPECT_EQ(read.GetName(), "glow");
    EXPECT_EQ(read.GetLayer(), 9u);
    EXPECT_TRUE(read.IsDisabled());
    const JSONNode nameless = JSONNode::parse("{}");
    read.Deserialize(&nameless);
    EXPECT_EQ(read.GetName(), "");
}

TEST_F(EffectTest, ColorEffectAsConstructed)
{
    PaintEffect effect;
    expect_rgba(effect.GetColor(nullptr), 1, 1, 1, 1);
    EXPECT_EQ(effect.GetAnimations()->size(), 4u);
    EXPECT_TRUE(effect.IsEndless());
    auto intensity = std::make_shared<ConstantAnimation>(0.5);
    effect.SetIntensityAnimation(intensity);
    ASSERT_EQ(effect.GetAnimations()->size(), 5u);
    EXPECT_EQ(effect.GetAnimations()->back(), intensity);
}

TEST_F(EffectTest, LengthIsTheLongestBoundedAnimation)
{
    struct Case {
        std::vector<double> lengths; // Endless for a constant
        double length;
    };
    const Case cases[] = {
        {{Animation::Endless, 2000}, 2000},
        {{2000, 3000}, 3000},
        {{Animation::Endless, 0}, Animation::Endless},
        {{}, Animation::Endless},
    };
    for (const Case& c : cases) {
        auto list = std::make_shared<AnimationList>();
        for (double length : c.lengths) {
            list->push_back(std::make_shared<ConstantAnimation>(1.0, length));
        }
        ListEffect effect(list);
        EXPECT_EQ(effect.GetLength(), c.length);
        EXPECT_EQ(effect.IsEndless(), c.length == Animation::Endless);
    }
}

TEST_F(EffectTest, SpeedScalesTheAnimations)
{
    for (double speed : {2.0, 0.0}) {
        auto tween = std::make_shared<TweenAnimation>(0, 1, 1e6, TweenType::Linear);
        ListEffect effect(MakeAnimationList(tween));
        effect.SetSpeed(std::make_shared<ConstantAnimation>(speed));
        clock->now = 0;
        effect.Enable();
        for (int frame = 1; frame <= 3; ++frame) {
            clock->now = frame * 40;
            effect.Render();
        }
        EXPECT_EQ(tween->GetMarker(), 120 * speed) << speed; // three 40 ms frames
    }
}

TEST_F(EffectTest, EnableRestartsAndRenderStopsCallingTheHookAtTheEnd)
{
    auto tween = std::make_shared<TweenAnimation>(0, 1, 100, TweenType::Linear);
    ListEffect effect(MakeAnimationList(tween));
    effect.Enable();
    clock->now = 50;
    effect.Render();
    EXPECT_EQ(tween->GetMarker(), 50);
    EXPECT_EQ(effect.renderUpdates, 1);

    effect.Enable();
    EXPECT_EQ(tween->GetMarker(), 0);
    clock->now = 200;
    effect.Render();
    EXPECT_EQ(effect.renderUpdates, 1); // played out: no hook
    EXPECT_EQ(tween->GetValue(), 1);
    EXPECT_TRUE(effect.IsEnabled());

    effect.Disable();
    effect.Enable();
    EXPECT_EQ(tween->GetMarker(), 0);
}

TEST_F(EffectTest, FixedColourAndOpacity)
{
    PaintEffect effect;
    effect.SetFixedColor(Color(0.2, 0.4, 0.6, 0.3));
    expect_rgba(effect.GetColor(nullptr), 0.2, 0.4, 0.6, 1);
    effect.SetFixedOpacity(0);

    Mixer mixer;
    auto group = std::make_shared<Group>();
    group->GetLights()->push_back(std::make_shared<Light>());
    mixer.SetGroup(group);
    auto shared = std::make_shared<PaintEffect>();
    shared->Enable();
    shared->SetFixedOpacity(0);
    mixer.AddEffect(shared);
    mixer.Render();
    expect_rgba(group->GetLights()->at(0)->GetColor(), 0, 0, 0, 1);
}

TEST_F(EffectTest, IntensityAndOpacityTable)
{
    struct Case {
        bool bound;
        double intensity; // below 0: no I animation
        Color out;
    };
    const Case cases[] = {
        {true, -1, Color(0.5, 0.25, 0, 0.5)},
        {true, 1, Color(1, 0.5, 0, 1)},
        {false, 1, Color(1, 0.5, 0, 0.9)},
        {false, -1, Color(0.5, 0.25, 0, 0.9)},
    };
    for (const Case& c : cases) {
        PaintEffect effect("", 0, c.bound);
        if (c.intensity >= 0) {
            effect.SetIntensityAnimation(std::make_shared<ConstantAnimation>(c.intensity));
        }
        Color color(0.5, 0.25, 0, 0.9);
        effect.ApplyIntensityAndOpacity(color);
        expect_rgba(color, c.out.GetR(), c.out.GetG(), c.out.GetB(), c.out.GetAlpha());
    }
}

TEST_F(EffectTest, JsonOfAColourEffect)
{
    PaintEffect effect("glow", 0, true);
    const std::string constant = R"({"type":"qirstream.ConstantAnimation","Value":1})";
    EXPECT_EQ(effects_test::to_json(effect), R"({"type":"qirstream.PaintEffect","Name":"glow","Speed":)" + constant
            + R"(,"R":)" + constant + R"(,"G":)" + constant + R"(,"B":)" + constant + R"(,"A":)" + constant
            + R"(,"OpacityBoundToIntensity":true})");

    PaintEffect read("", 0, true);
    const AnimationPtr speed = read.GetSpeed();
    const JSONNode node = JSONNode::parse(R"({"Name":"n","R":{"type":"qirstream.ConstantAnimation","Value":0.25},)"
                                          R"("G":{"type":"unknown"},"I":{"type":"qirstream.Rand"}})");
    const AnimationPtr green = read.GetG();
    read.Deserialize(&node);
    EXPECT_FALSE(read.GetOpacityBoundToIntensity());
    EXPECT_EQ(read.GetSpeed(), speed);
    EXPECT_EQ(read.GetG(), green);
    EXPECT_EQ(read.GetR()->GetValue(), 0.25);
    ASSERT_NE(read.GetI(), nullptr);
    EXPECT_EQ(read.GetI()->GetTypeName(), "qirstream.Rand");
}

} // namespace

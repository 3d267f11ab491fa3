#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/LightIteratorEffect.h"
#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/TweenAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qirstream;
using effects_test::make_group;
using effects_test::make_light;
using effects_test::Rgba;
using effects_test::same_rgba;

namespace {

AnimationPtr constant(double value, double length = Animation::Endless)
{
    return std::make_shared<ConstantAnimation>(value, length);
}

std::vector<std::string> ids_of(const LightList& lights)
{
    std::vector<std::string> ids;
    for (const LightPtr& light : lights) {
        ids.push_back(light->GetId());
    }
    return ids;
}

std::shared_ptr<LightIteratorEffect> iterator(IterationOrder order, IterationMode mode, double offset = 100)
{
    return std::make_shared<LightIteratorEffect>("wave", 0, order, mode, offset, true, false);
}

// Lights A (0.5, 0, 0), B (-0.5, 0, 0) and C (0, 0, 0), listed A, B, C.
GroupPtr abc()
{
    return make_group({make_light("A", 0.5, 0), make_light("B", -0.5, 0), make_light("C", 0, 0)});
}

// Lengths of the children of the light's R sequence, each with the value 0 of a pause marked negative.
std::vector<double> layout(const LightIteratorEffect& effect, const std::string& id, const AnimationPtr& play)
{
    auto sequence = std::dynamic_pointer_cast<SequenceAnimation>((*effect.GetLightAnimations()->at(id))[0]);
    std::vector<double> lengths;
    for (const AnimationPtr& child : *sequence->GetSequences()) {
        EXPECT_NE(child, play); // plays are copies
        const bool pause = std::dynamic_pointer_cast<TweenAnimation>(child) != nullptr;
        lengths.push_back(pause ? -child->GetLength() : child->GetLength());
    }
    return lengths;
}

TEST(LightIteratorEffectTest, OrdersByPosition)
{
    struct Case {
        IterationOrder order;
        bool invert;
        std::vector<LightPtr> lights;
        std::vector<std::string> expected;
    };
    const std::vector<LightPtr> abcLights = *abc()->GetLights();
    const std::vector<LightPtr> compass = {make_light("E", 1, 0), make_light("N", 0, 1), make_light("W", -1, 0),
        make_light("S", 0, -1), make_light("SE", 0.5, -0.5)};
    const std::vector<LightPtr> rings = {make_light("far", 1, 1), make_light("one", 0, -1),
        make_light("half", 0.5, 0), make_light("axis", 0, 0, 1)};
    const Case cases[] = {
        {IterationOrder::LeftRight, false, abcLights, {"B", "C", "A"}},
        {IterationOrder::LeftRight, true, abcLights, {"A", "C", "B"}},
        {IterationOrder::Group, false, abcLights, {"A", "B", "C"}},
        {IterationOrder::Group, true, abcLights, {"A", "B", "C"}},
        {IterationOrder::FrontBack, false, {make_light("back", 0, -1), make_light("front", 0, 1)}, {"front", "back"}},
        {IterationOrder::FrontBack, true, {make_light("front", 0, 1), make_light("back", 0, -1)}, {"back", "front"}},
        {IterationOrder::TopBottom, false, {make_light("low", 0, 0, -1), make_light("high", 0, 0, 1)}, {"high", "low"}},
        {IterationOrder::Clockwise, false, compass, {"SE", "S", "W", "N", "E"}},
        {IterationOrder::Clockwise, true, {compass[3], compass[0], compass[1]}, {"E", "N", "S"}},
        {IterationOrder::InOut, false, rings, {"axis", "half", "one", "far"}},
        {IterationOrder::InOut, true, rings, {"far", "one", "half", "axis"}},
    };
    for (const Case& c : cases) {
        LightIteratorEffect effect("wave", 0, c.order, IterationMode::Cycle, 100, true, c.invert);
        EXPECT_EQ(ids_of(effect.OrderLights(make_group(c.lights))), c.expected)
            << LightIteratorEffect::OrderToName(c.order) << (c.invert ? " inverted" : "");
    }
    // A light on the Z axis has azimuth 0 and comes last with the light on +X.
    LightIteratorEffect clockwise("wave", 0, IterationOrder::Clockwise, IterationMode::Cycle, 100, true, false);
    const auto order = ids_of(clockwise.OrderLights(make_group({make_light("up", 0, 0, 1), compass[3]})));
    EXPECT_EQ(order, (std::vector<std::string>{"S", "up"}));

    LightIteratorEffect random("wave", 0, IterationOrder::Random, IterationMode::Cycle, 100, true, false);
    auto shuffled = ids_of(random.OrderLights(make_group(compass)));
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<std::string>{"E", "N", "S", "SE", "W"}));
}

TEST(LightIteratorEffectTest, SequenceLayoutsPerMode)
{
    struct Case {
        IterationMode mode;
        std::vector<double> b, c, a; // negative: a pause of that length
        double length;
    };
    const double E = Animation::Endless;
    const Case cases[] = {
        {IterationMode::Single, {200, -200}, {-100, 200, -100}, {-200, 200}, 400},
        {IterationMode::Cycle, {200, -200}, {-100, 200, -100}, {-200, 200}, E},
        {IterationMode::Bounce, {200, -200, -200, 200}, {-100, 200, -100, -100, 200, -100}, {-200, 200, 200, -200}, E},
    };
    for (const Case& c : cases) {
        auto effect = iterator(IterationOrder::LeftRight, c.mode);
        const AnimationPtr play = constant(1, 200);
        effect->SetColorAnimation(play, play, play);
        effect->SetA(play);
        effect->UpdateGroup(abc());
        EXPECT_EQ(layout(*effect, "B", play), c.b) << LightIteratorEffect::ModeToName(c.mode);
        EXPECT_EQ(layout(*effect, "C", play), c.c) << LightIteratorEffect::ModeToName(c.mode);
        EXPECT_EQ(layout(*effect, "A", play), c.a) << LightIteratorEffect::ModeToName(c.mode);
        EXPECT_EQ(effect->GetLength(), c.length) << LightIteratorEffect::ModeToName(c.mode);
        // Four sequences per light, in ascending id order: A, B, C.
        const AnimationListPtr animations = effect->GetAnimations();
        ASSERT_EQ(animations->size(), 12u);
        EXPECT_EQ((*animations)[4], (*effect->GetLightAnimations()->at("B"))[0]);
    }

    auto single = iterator(IterationOrder::Group, IterationMode::Bounce);
    const AnimationPtr play = constant(1, 200);
    single->SetColorAnimation(play, play, play);
    single->UpdateGroup(make_group({make_light("only", 0, 0)}));
    EXPECT_EQ(layout(*single, "only", play), (std::vector<double>{200, 200}));
    single->UpdateGroup(make_group({}));
    EXPECT_TRUE(single->GetAnimations()->empty());
    EXPECT_TRUE(same_rgba(single->GetColor(make_light("only", 0, 0)), {0, 0, 0, 0}));
}

class LightIteratorPlayTest : public ::testing::Test, public effects_test::ClockFixtureBase {
protected:
    void Play(const std::shared_ptr<LightIteratorEffect>& effect)
    {
        effect->UpdateGroup(abc());
        clock->now = 0;
        effect->Enable();
    }
    Rgba At(const std::shared_ptr<LightIteratorEffect>& effect, int64_t t, const std::string& id)
    {
        clock->now = t;
        effect->Render();
        const Color color = effect->GetColor(make_light(id, 0, 0));
        return {color.GetR(), color.GetG(), color.GetB(), color.GetAlpha()};
    }
};

TEST_F(LightIteratorPlayTest, WaveRunsOverTheLightsAndCyclesAtTheEnd)
{
    auto effect = iterator(IterationOrder::LeftRight, IterationMode::Cycle);
    effect->SetColorAnimation(constant(0.8, 200), constant(0.4, 200), constant(0.2, 200));
    effect->SetA(constant(1, 200));
    Play(effect);
    struct Step {
        int64_t t;
        bool b, c, a; // lit
    };
    const Step steps[] = {
        {50, true, false, false},
        {150, true, true, false},
        {250, false, true, true},
        {350, false, false, true},
        {450, true, false, false}, // the wave starts again at 400
    };
    for (const Step& step : steps) {
        const Rgba lit = {0.8, 0.4, 0.2, 1};
        const Rgba dark = {0, 0, 0, 0};
        for (const auto& [id, on] : {std::pair{"B", step.b}, std::pair{"C", step.c}, std::pair{"A", step.a}}) {
            const Rgba got = At(effect, step.t, id);
            EXPECT_TRUE(same_rgba(Color(got.r, got.g, got.b, got.a), on ? lit : dark)) << step.t << " " << id;
        }
    }
    effect->SetIntensity(0.5);
    const Rgba half = At(effect, 450, "B");
    EXPECT_TRUE(same_rgba(Color(half.r, half.g, half.b, half.a), {0.4, 0.2, 0.1, 1}));
}

TEST_F(LightIteratorPlayTest, EndlessChannelsLightUpOneAfterAnotherAndStay)
{
    auto effect = iterator(IterationOrder::LeftRight, IterationMode::Single);
    Play(effect);
    EXPECT_TRUE(effect->IsEndless());
    const Rgba white = {1, 1, 1, 1};
    const Rgba dark = {0, 0, 0, 0};
    auto expect = [&](int64_t t, const std::string& id, const Rgba& wanted) {
        const Rgba got = At(effect, t, id);
        EXPECT_TRUE(same_rgba(Color(got.r, got.g, got.b, got.a), wanted)) << t << " " << id;
    };
    expect(50, "B", white);
    expect(50, "C", dark);
    expect(150, "C", white);
    expect(150, "A", dark);
    expect(5000, "A", white);
    expect(5000, "B", white);
    expect(5000, "stranger", dark);
}

TEST_F(LightIteratorPlayTest, OpacityBoundToIntensityAndIgnoredI)
{
    auto effect = iterator(IterationOrder::Group, IterationMode::Cycle, 0);
    effect->SetColorAnimation(constant(0.5), constant(0.25), constant(0));
    effect->SetOpacityBoundToIntensity(true);
    effect->SetIntensityAnimation(constant(0.1));
    Play(effect);
    EXPECT_EQ(effect->GetAnimations()->size(), 12u); // I is not played
    const Rgba got = At(effect, 10, "A");
    EXPECT_TRUE(same_rgba(Color(got.r, got.g, got.b, got.a), {0.5, 0.25, 0, 0.5}));
    EXPECT_TRUE(same_rgba(Color(At(effect, 10, "C").r, 0, 0, 0), {0.5, 0, 0, 0}));
}

TEST_F(LightIteratorPlayTest, SettingsTakeEffectAtTheNextBuild)
{
    auto effect = iterator(IterationOrder::LeftRight, IterationMode::Single);
    Play(effect);
    EXPECT_EQ(At(effect, 50, "B").a, 1.0);
    effect->SetOrder(IterationOrder::Group);
    EXPECT_EQ(At(effect, 60, "B").a, 1.0);
    EXPECT_EQ(At(effect, 60, "A").a, 0.0);
    effect->Enable(); // at 60; the group order starts with A
    EXPECT_EQ(At(effect, 110, "A").a, 1.0);
    EXPECT_EQ(At(effect, 110, "B").a, 0.0);
}

TEST(LightIteratorEffectTest, SettingsJson)
{
    auto built = effects_test::from_json<LightIteratorEffect>(R"({"type":"qirstream.LightIteratorEffect"})");
    ASSERT_NE(built, nullptr);
    const std::string json = effects_test::to_json(*built);
    EXPECT_NE(json.find(R"("OpacityBoundToIntensity":false,"Order":"group","Mode":"cycle","Offset":0,)"
                        R"("Preamble":true,"InvertOrder":false})"),
        std::string::npos)
        << json;

    LightIteratorEffect effect("wave", 0, IterationOrder::InOut, IterationMode::Bounce, 75, false, true);
    const std::string written = effects_test::to_json(effect);
    auto read = effects_test::from_json<LightIteratorEffect>(written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetOrder(), IterationOrder::InOut);
    EXPECT_EQ(read->GetMode(), IterationMode::Bounce);
    EXPECT_EQ(read->GetOffset(), 75.0);
    EXPECT_FALSE(read->GetPreamble());
    EXPECT_TRUE(read->GetInvertOrder());

    const JSONNode odd = JSONNode::parse(R"({"type":"qirstream.LightIteratorEffect","Order":"LeftRight"})");
    read->Deserialize(&odd);
    EXPECT_EQ(read->GetOrder(), IterationOrder::Group);
    EXPECT_EQ(read->GetMode(), IterationMode::Cycle);
    EXPECT_TRUE(read->GetPreamble());
    EXPECT_FALSE(read->GetInvertOrder());
    EXPECT_EQ(read->GetOffset(), 0.0);
    EXPECT_EQ(LightIteratorEffect::NameToOrder("default", IterationOrder::Group), IterationOrder::Group);
    EXPECT_EQ(LightIteratorEffect::OrderToName(static_cast<IterationOrder>(42)), "default");
    EXPECT_EQ(LightIteratorEffect::ModeToName(static_cast<IterationMode>(-1)), "default");
}

} // namespace

#include "qirstream/effects/Mixer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qirstream;

namespace {

// Gives every light one colour and counts its renders.
class SolidEffect : public Effect {
public:
    SolidEffect(const std::string& name, uint32_t layer, Color color = Color(1, 0, 0, 1))
        : Effect(name, layer)
        , color_(color)
    {
    }
    std::string GetTypeName() const override { return "test.SolidEffect"; }
    void Render() override { ++renders; }
    Color GetColor(const LightPtr&) override { return color_; }
    void UpdateGroup(const GroupPtr& group) override { groups.push_back(group); }

    int renders = 0;
    std::vector<GroupPtr> groups;

private:
    Color color_;
};

std::shared_ptr<SolidEffect> enabled(const std::string& name, uint32_t layer, Color color = Color(1, 0, 0, 1))
{
    auto effect = std::make_shared<SolidEffect>(name, layer, color);
    effect->Enable();
    return effect;
}

GroupPtr group_of(int lights)
{
    auto group = std::make_shared<Group>();
    for (int i = 0; i < lights; ++i) {
        auto light = std::make_shared<Light>();
        light->SetId(std::to_string(i));
        light->SetColor(Color(0.2, 0.4, 0.6, 0.3));
        group->GetLights()->push_back(light);
    }
    return group;
}

void expect_rgba(const Color& color, double r, double g, double b, double a)
{
    EXPECT_DOUBLE_EQ(color.GetR(), r);
    EXPECT_DOUBLE_EQ(color.GetG(), g);
    EXPECT_DOUBLE_EQ(color.GetB(), b);
    EXPECT_DOUBLE_EQ(color.GetAlpha(), a);
}

class MixerTest : public ::testing::Test {
protected:
    Mixer mixer;
};

TEST_F(MixerTest, SortsByLayerAndKeepsAdditionOrderWithinALayer)
{
    // Layers 2, 1, 2, 0 added as A, B, C, D give the order D, B, A, C: each
    // effect colours the light with its own red level, and a higher one
    // paints over the lower ones.
    mixer.SetGroup(group_of(1));
    auto a = enabled("A", 2, Color(0.1, 0, 0, 0.5));
    auto b = enabled("B", 1, Color(0.2, 0, 0, 0.5));
    auto c = enabled("C", 2, Color(0.3, 0, 0, 0.5));
    auto d = enabled("D", 0, Color(0.4, 0, 0, 0.5));
    for (const auto& effect : {a, b, c, d}) {
        mixer.AddEffect(effect);
    }
    mixer.Render();
    // D, B, A, C blended in that order on black with alpha 0.5 each.
    double expected = 0.0;
    for (double red : {0.4, 0.2, 0.1, 0.3}) {
        expected = expected * 0.5 + red * 0.5;
    }
    EXPECT_DOUBLE_EQ(mixer.GetGroup()->GetLights()->at(0)->GetColor().GetR(), expected);
}

TEST_F(MixerTest, HighestLayerSortsLastAndLaterEqualLayerWins)
{
    mixer.SetGroup(group_of(2));
    mixer.AddEffect(enabled("top", 4294967295u, Color(0, 0, 1, 1)));
    mixer.AddEffect(enabled("first", 7, Color(1, 0, 0, 1)));
    mixer.AddEffect(enabled("second", 7, Color(0, 1, 0, 1)));
    mixer.Render();
    const LightListPtr lights = mixer.GetGroup()->GetLights();
    for (const LightPtr& light : *lights) {
        expect_rgba(light->GetColor(), 0, 0, 1, 1);
    }
    auto top = mixer.GetEffectByName("top");
    top->Disable();
    mixer.Render();
    expect_rgba(mixer.GetGroup()->GetLights()->at(0)->GetColor(), 0, 1, 0, 1);
}

TEST_F(MixerTest, MixesFromBlackOrFromTheLightsColour)
{
    struct Case {
        bool retain;
        std::vector<Color> effects;
        Color expected;
    };
    const std::vector<Case> cases = {
        {false, {}, Color(0, 0, 0, 1)},
        {true, {}, Color(0.2, 0.4, 0.6, 1)},
        {false, {Color(1, 0, 0, 1)}, Color(1, 0, 0, 1)},
        {false, {Color(1, 0, 0, 0.5)}, Color(0.5, 0, 0, 1)},
        {true, {Color(1, 0, 0, 0.5)}, Color(0.6, 0.2, 0.3, 1)},
        {false, {Color(2, 0, 0, 1)}, Color(2, 0, 0, 1)}, // no clamping in the mixer
        {false, {Color(1, 1, 1, 0)}, Color(0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        Mixer local(c.retain);
        local.SetGroup(group_of(3));
        int index = 0;
        for (const Color& color : c.effects) {
            local.AddEffect(enabled(std::to_string(index++), 0, color));
        }
        local.Render();
        const LightListPtr lights = local.GetGroup()->GetLights();
        for (const LightPtr& light : *lights) {
            expect_rgba(light->GetColor(), c.expected.GetR(), c.expected.GetG(), c.expected.GetB(), 1);
        }
    }
}

TEST_F(MixerTest, DisabledEffectsStayButTakeNoPart)
{
    mixer.SetGroup(group_of(1));
    auto effect = std::make_shared<SolidEffect>("off", 0);
    mixer.AddEffect(effect);
    mixer.Render();
    EXPECT_EQ(effect->renders, 0);
    expect_rgba(mixer.GetGroup()->GetLights()->at(0)->GetColor(), 0, 0, 0, 1);
    EXPECT_EQ(mixer.GetEffectByName("off"), effect);

    effect->Enable();
    mixer.Render();
    EXPECT_EQ(effect->renders, 1);
    expect_rgba(mixer.GetGroup()->GetLights()->at(0)->GetColor(), 1, 0, 0, 1);
}

TEST_F(MixerTest, FinishedEffectIsDroppedAtTheNextRender)
{
    mixer.SetGroup(group_of(1));
    auto effect = enabled("done", 0);
    mixer.AddEffect(effect);
    effect->Finish();
    EXPECT_EQ(mixer.GetEffectByName("done"), effect);
    mixer.Render();
    EXPECT_EQ(mixer.GetEffectByName("done"), nullptr);
    EXPECT_EQ(effect->renders, 0);
    EXPECT_EQ(effect.use_count(), 1);

    // Enabled again before the render that would drop it: it stays.
    auto revived = enabled("revived", 0);
    mixer.AddEffect(revived);
    revived->Finish();
    revived->Enable();
    mixer.Render();
    EXPECT_EQ(mixer.GetEffectByName("revived"), revived);
}

TEST_F(MixerTest, FindsTheFirstOfEqualNamesAndMixesDuplicatesTwice)
{
    auto low = enabled("same", 1);
    auto high = enabled("same", 2);
    mixer.AddEffect(high);
    mixer.AddEffect(low);
    EXPECT_EQ(mixer.GetEffectByName("same"), low);
    EXPECT_EQ(mixer.GetEffectByName("Same"), nullptr);
    EXPECT_EQ(mixer.GetEffectByName("sam"), nullptr);

    low->Disable();
    high->Disable();
    mixer.SetGroup(group_of(1));
    auto twice = enabled("twice", 3, Color(1, 0, 0, 0.5));
    mixer.AddEffect(twice);
    mixer.AddEffect(twice);
    mixer.Render();
    EXPECT_EQ(twice->renders, 2);
    // Half red over black, twice: 0.5, then 0.75.
    expect_rgba(mixer.GetGroup()->GetLights()->at(0)->GetColor(), 0.75, 0, 0, 1);
}

TEST_F(MixerTest, GroupGoesToEffectsAndAnEmptyGroupIsIgnored)
{
    auto effect = std::make_shared<SolidEffect>("e", 0);
    const GroupPtr initial = mixer.GetGroup();
    ASSERT_NE(initial, nullptr);
    mixer.AddEffect(effect);
    ASSERT_EQ(effect->groups.size(), 1u);
    EXPECT_EQ(effect->groups[0], initial);

    const GroupPtr group = group_of(2);
    mixer.SetGroup(group);
    ASSERT_EQ(effect->groups.size(), 2u);
    EXPECT_EQ(effect->groups[1], group);

    mixer.SetGroup(nullptr);
    EXPECT_EQ(mixer.GetGroup(), group);
    EXPECT_EQ(effect->groups.size(), 2u);

    mixer.AddEffect(nullptr);
    mixer.AddEffects(std::make_shared<EffectList>(EffectList{nullptr, enabled("x", 0)}));
    mixer.Render();
    EXPECT_NE(mixer.GetEffectByName("x"), nullptr);
}

} // namespace

#include "qirstream/effects/Action.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/TweenAnimation.h"
#include "qirstream/model/CuboidArea.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qirstream;
using effects_test::make_light;
using effects_test::same_rgba;

namespace {

constexpr int64_t Forever = std::numeric_limits<int64_t>::max();

// An area effect over the whole space; finite when length > 0.
std::shared_ptr<AreaEffect> everywhere(double length = 0, Color color = Color(1, 1, 1))
{
    auto effect = std::make_shared<AreaEffect>("inner", 0, false);
    effect->SetArea(CuboidArea(Location(-1, 1, 1), Location(1, -1, -1), "all", false));
    effect->SetFixedColor(color);
    if (length > 0) {
        effect->SetFixedOpacity(1);
        effect->SetA(std::make_shared<ConstantAnimation>(1, length));
    }
    return effect;
}

TEST(ActionTest, EffectiveEnd)
{
    struct Case {
        double length; // 0: endless
        int64_t start;
        int64_t end;
        int64_t expected;
    };
    const Case cases[] = {
        {1000, 500, -1, 1500},
        {1000, 500, 1200, 1200},
        {1000, 500, 2000, 1500},
        {1000, 0, 0, 0},
        {0, 500, -1, Forever},
        {0, 500, 0, Forever},
        {0, 500, 3000, 3000},
        // A huge finite length saturates instead of overflowing.
        {1e300, 500, -1, Forever},
    };
    for (const Case& c : cases) {
        Action action("a", 0, everywhere(c.length), c.start, c.end);
        EXPECT_EQ(action.GetEffectiveEndPosition(), c.expected) << c.length << " " << c.start << " " << c.end;
    }
    Action empty;
    EXPECT_EQ(empty.GetEffectiveEndPosition(), 0);
}

TEST(ActionTest, ShowsStrictlyInsideItsWindowWithTimelineAndEffect)
{
    auto timeline = std::make_shared<effects_test::FakeTimeline>();
    auto effect = everywhere(1000);
    Action action("a", 0, effect, 500, -1);
    EXPECT_FALSE(action.IsDisabled());
    EXPECT_TRUE(effect->IsEnabled());
    timeline->position = 700;
    EXPECT_FALSE(action.IsEnabled()); // no timeline yet
    action.SetTimeline(timeline);
    const std::pair<int64_t, bool> steps[] = {{500, false}, {501, true}, {1499, true}, {1500, false}, {-3, false}};
    for (const auto& [position, shown] : steps) {
        timeline->position = position;
        EXPECT_EQ(action.IsEnabled(), shown) << position;
    }
    timeline->position = 700;
    action.Disable();
    EXPECT_TRUE(action.IsEnabled()); // the action's own state does not hide it
    effect->Disable();
    EXPECT_FALSE(action.IsEnabled());

    Action noEffect;
    noEffect.SetTimeline(timeline);
    EXPECT_FALSE(noEffect.IsEnabled());
    noEffect.Render(); // nothing to do, nothing breaks
}

TEST(ActionTest, RenderPlaysTheEffectAtTimelineMinusStart)
{
    auto timeline = std::make_shared<effects_test::FakeTimeline>();
    auto effect = everywhere();
    effect->SetR(std::make_shared<TweenAnimation>(0, 1, 1000, TweenType::Linear));
    effect->SetSpeed(std::make_shared<ConstantAnimation>(2.0));
    Action action("a", 0, effect, 500, -1);
    action.SetTimeline(timeline);
    timeline->position = 700;
    action.Render();
    EXPECT_DOUBLE_EQ(effect->GetR()->GetValue(), 0.4);
    EXPECT_DOUBLE_EQ(action.GetColor(make_light("1", 0, 0)).GetR(), 0.4);
}

TEST(ActionTest, IntensityActsOnTopOfTheEffectsColour)
{
    struct Case {
        double intensity;
        Color wrapped;
        effects_test::Rgba expected;
    };
    const Case cases[] = {
        {0.5, Color(0.8, 0.4, 0), {0.4, 0.2, 0, 1}},
        {2, Color(0.8, 0.4, 0), {1.0, 0.5, 0, 1}},
        {-1, Color(1.5, 0.4, 0), {1.5, 0.4, 0, 1}},
    };
    for (const Case& c : cases) {
        Action action("a", 0, everywhere(0, c.wrapped), 0, -1);
        action.SetIntensity(c.intensity);
        EXPECT_TRUE(same_rgba(action.GetColor(make_light("1", 0, 0)), c.expected)) << c.intensity;
    }
}

TEST(ActionTest, Json)
{
    Action bare;
    EXPECT_EQ(effects_test::to_json(bare), R"({"type":"qirstream.Action","Name":"","StartPosition":0})");

    Action action("flash", 4, everywhere(1000, Color(1, 0, 0)), 3000000000LL, 3000000500LL);
    const std::string json = effects_test::to_json(action);
    EXPECT_EQ(json.rfind(R"({"type":"qirstream.Action","Name":"flash","StartPosition":3000000000,)"
                         R"("EndPosition":3000000500,"Effect":{"type":"qirstream.AreaEffect")",
                  0),
        0u)
        << json;
    auto read = effects_test::from_json<Action>(json);
    ASSERT_NE(read, nullptr);
    // Positions beyond 32 bits read back in full.
    EXPECT_EQ(read->GetStartPosition(), 3000000000LL);
    EXPECT_EQ(read->GetEndPosition(), 3000000500LL);
    EXPECT_EQ(read->GetLayer(), 0u); // the layer belongs to the light script
    ASSERT_NE(read->GetEffect(), nullptr);
    EXPECT_TRUE(read->GetEffect()->IsEnabled());
    EXPECT_EQ(effects_test::to_json(*read), json);

    auto kept = read->GetEffect();
    kept->Disable();
    const JSONNode noEffect = JSONNode::parse(R"({"type":"qirstream.Action","Effect":{"type":"qirstream.Color"}})");
    read->Deserialize(&noEffect);
    EXPECT_EQ(read->GetEffect(), kept);
    EXPECT_TRUE(kept->IsEnabled());
    EXPECT_EQ(read->GetStartPosition(), 0);
    EXPECT_EQ(read->GetEndPosition(), -1);
}

} // namespace

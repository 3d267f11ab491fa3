#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/LightScript.h"
#include "qirstream/effects/LightSourceEffect.h"
#include "qirstream/effects/Mixer.h"
#include "qirstream/effects/TweenAnimation.h"
#include "qirstream/model/Area.h"
#include "qirstream/model/CuboidArea.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;
using effects_test::make_light;
using effects_test::Rgba;
using effects_test::same_rgba;

namespace {

ActionPtr action_at(uint32_t layer, int64_t start, const std::string& name = "")
{
    auto action = std::make_shared<Action>(name, 0, nullptr, start, -1);
    action->SetLayer(layer);
    return action;
}

std::vector<std::pair<uint32_t, int64_t>> keys_of(const ActionList& actions)
{
    std::vector<std::pair<uint32_t, int64_t>> keys;
    for (const ActionPtr& action : actions) {
        keys.emplace_back(action->GetLayer(), action->GetStartPosition());
    }
    return keys;
}

using Keys = std::vector<std::pair<uint32_t, int64_t>>;

TEST(LightScriptTest, KeepsActionsSortedByLayerThenStart)
{
    LightScript script("show", 2000);
    const ActionPtr first = action_at(0, 900, "first");
    const ActionPtr second = action_at(0, 900, "second");
    script.AddAction(action_at(1, 500));
    script.AddAction(first);
    script.AddAction(action_at(1, 100));
    script.AddAction(second);
    EXPECT_EQ(keys_of(*script.GetActions()), (Keys{{0, 900}, {0, 900}, {1, 100}, {1, 500}}));
    EXPECT_EQ((*script.GetActions())[0], first);
    EXPECT_EQ((*script.GetActions())[1], second);

    auto mine = std::make_shared<ActionList>(ActionList{action_at(5, 1), action_at(2, 7), action_at(2, 3)});
    script.SetActions(mine);
    EXPECT_EQ(script.GetActions(), mine);
    EXPECT_EQ(keys_of(*mine), (Keys{{2, 3}, {2, 7}, {5, 1}}));
}

TEST(LightScriptTest, TimelineAndIntensityReachTheActionsOfTheMoment)
{
    LightScript script;
    const ActionPtr early = action_at(0, 0);
    script.AddAction(early);
    auto timeline = std::make_shared<effects_test::FakeTimeline>();
    script.SetTimeline(timeline);
    EXPECT_EQ(early->GetTimeline(), timeline);
    const ActionPtr late = action_at(0, 10);
    script.AddAction(late);
    EXPECT_EQ(late->GetTimeline(), timeline);

    script.SetIntensity(0.5);
    const ActionPtr later = std::make_shared<Action>("x", 0, nullptr, 0, -1);
    script.AddAction(later);
    auto wrapped = std::make_shared<AreaEffect>("inner", 0, false);
    wrapped->SetArea(Area(-1, 1, 1, -1, "all", false));
    wrapped->SetFixedColor(Color(0.8, 0.4, 0));
    early->SetEffect(wrapped);
    later->SetEffect(wrapped);
    EXPECT_TRUE(same_rgba(early->GetColor(make_light("1", 0, 0)), {0.4, 0.2, 0, 1}));
    EXPECT_TRUE(same_rgba(later->GetColor(make_light("1", 0, 0)), {0.8, 0.4, 0, 1}));

    script.Finish();
    for (const ActionPtr& action : *script.GetActions()) {
        EXPECT_TRUE(action->IsFinished());
    }
    script.Enable();
    EXPECT_FALSE(early->IsFinished());
}

TEST(LightScriptTest, JsonGroupsActionsByLayer)
{
    LightScript empty;
    EXPECT_EQ(effects_test::to_json(empty), R"({"type":"qirstream.LightScript","VerionMajor":0,"VersionMinor":0,)"
                                            R"("Name":"","Length":0,"layers":[]})");

    auto setup = std::make_shared<LocationList>(LocationList{std::make_shared<Location>(0.5, -0.5, 0)});
    LightScript script("show", 4000000000LL, setup);
    script.AddAction(action_at(5, 20, "b"));
    script.AddAction(action_at(2, 10, "a"));
    script.AddAction(action_at(5, 10, "c"));
    const std::string json = effects_test::to_json(script);
    EXPECT_EQ(json,
        R"({"type":"qirstream.LightScript","VerionMajor":0,"VersionMinor":0,"Name":"show",)"
        R"("IdealSetup":[{"type":"qirstream.Location","X":0.5,"Y":-0.5,"Z":0}],"Length":4000000000,"layers":[)"
        R"({"layer":2,"timeline":[{"type":"qirstream.Action","Name":"a","StartPosition":10}]},)"
        R"({"layer":5,"timeline":[{"type":"qirstream.Action","Name":"c","StartPosition":10},)"
        R"({"type":"qirstream.Action","Name":"b","StartPosition":20}]}]})");

    auto read = effects_test::from_json<LightScript>(json);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(effects_test::to_json(*read), json);
    EXPECT_EQ(read->GetLength(), 4000000000LL);
}

TEST(LightScriptTest, ReadingLayersVersionsAndAppending)
{
    const JSONNode layers = JSONNode::parse(R"({"type":"qirstream.LightScript","Name":"n","layers":[)"
                                            R"({"timeline":[{"type":"qirstream.Action","StartPosition":1}]},)"
                                            R"({"layer":3,"timeline":[{"type":"qirstream.Action","StartPosition":2}]},)"
                                            R"({"timeline":[{"type":"qirstream.Action","StartPosition":3},)"
                                            R"({"type":"qirstream.Color"},{"type":"nope"}]}]})");
    LightScript script;
    script.Deserialize(&layers);
    EXPECT_EQ(keys_of(*script.GetActions()), (Keys{{0, 1}, {3, 2}, {3, 3}}));
    script.Deserialize(&layers);
    EXPECT_EQ(script.GetActions()->size(), 6u); // reading adds to what the script holds

    const JSONNode newer = JSONNode::parse(R"({"type":"qirstream.LightScript","VerionMajor":1,"Name":"other",)"
                                           R"("Length":5,"layers":[]})");
    script.Deserialize(&newer);
    EXPECT_EQ(script.GetName(), "n");
    EXPECT_EQ(script.GetActions()->size(), 6u);
}

// Two lights: "1" on the left, "2" on the right.
// Layer 0: 0..2000, everything blue.
// Layer 1: from 500 for the length of its effect (1000), a red source on the right light whose
//          radius grows from 0 to 2; from 1600 to 1900 the left half turns green at half opacity.
class LightScriptPlayTest : public ::testing::Test, public effects_test::ClockFixtureBase {
protected:
    static std::string ScriptJson()
    {
        LightScript script("two layers", 2000);

        auto blue = std::make_shared<AreaEffect>("blue", 0, false);
        blue->SetArea(CuboidArea(Location(-1, 1, 1), Location(1, -1, -1), "all", false));
        blue->SetFixedColor(Color(0, 0, 1));
        auto background = std::make_shared<Action>("background", 0, blue, 0, 2000);

        auto red = std::make_shared<LightSourceEffect>("red", 0);
        red->SetFixedColor(Color(1, 0, 0));
        red->SetPositionAnimation(std::make_shared<ConstantAnimation>(0.5), std::make_shared<ConstantAnimation>(0));
        red->SetRadiusAnimation(std::make_shared<TweenAnimation>(0, 2, 1000, TweenType::Linear));
        auto source = std::make_shared<Action>("source", 1, red, 500, -1);

        auto green = std::make_shared<AreaEffect>("green", 0, false);
        green->SetArea(Area(-1, 1, 0, -1, "left", false));
        green->SetFixedColor(Color(0, 1, 0));
        green->SetFixedOpacity(0.5);
        auto flash = std::make_shared<Action>("flash", 1, green, 1600, 1900);

        script.AddAction(flash);
        script.AddAction(background);
        script.AddAction(source);
        return effects_test::to_json(script);
    }

    std::shared_ptr<effects_test::FakeTimeline> timeline = std::make_shared<effects_test::FakeTimeline>();
};

TEST_F(LightScriptPlayTest, PlaysThroughTheMixerAtSeveralPositions)
{
    const std::string json = ScriptJson();
    EXPECT_NE(json.find(R"("layers":[{"layer":0,"timeline":[{"type":"qirstream.Action","Name":"background")"),
        std::string::npos)
        << json;
    auto script = effects_test::from_json<LightScript>(json);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->GetActions()->size(), 3u);
    EXPECT_EQ((*script->GetActions())[1]->GetEffectiveEndPosition(), 1500);

    Mixer mixer;
    const std::vector<LightPtr> lights = {make_light("1", -0.5, 0), make_light("2", 0.5, 0)};
    mixer.SetGroup(effects_test::make_group(lights));
    for (const ActionPtr& action : *script->GetActions()) {
        mixer.AddEffect(action);
    }
    script->SetTimeline(timeline);

    const double a = 1.0 - (1.0 / 1.8) * (1.0 / 1.8); // the left light at distance 1 from the source, radius 1.8
    struct Step {
        int64_t position;
        Rgba left;
        Rgba right;
    };
    const Step steps[] = {
        {0, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {600, {0, 0, 1, 1}, {1, 0, 0, 1}},
        {1400, {a, 0, 1 - a, 1}, {1, 0, 0, 1}},
        {1600, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {1700, {0, 0.5, 0.5, 1}, {0, 0, 1, 1}},
        {2100, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Step& step : steps) {
        timeline->position = step.position;
        mixer.Render();
        EXPECT_TRUE(same_rgba(lights[0]->GetColor(), step.left, 1e-12)) << step.position;
        EXPECT_TRUE(same_rgba(lights[1]->GetColor(), step.right, 1e-12)) << step.position;
    }

    script->Finish();
    mixer.Render();
    EXPECT_EQ(mixer.GetEffectByName("background"), nullptr);
}

} // namespace

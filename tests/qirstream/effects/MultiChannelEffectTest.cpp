#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/Mixer.h"
#include "qirstream/effects/MultiChannelEffect.h"
#include "qirstream/effects/TweenAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;
using effects_test::make_group;
using effects_test::make_light;
using effects_test::Rgba;
using effects_test::same_rgba;

namespace {

AnimationPtr constant(double value)
{
    return std::make_shared<ConstantAnimation>(value);
}

ChannelPtr channel_at(double x, double y = 0, double z = 0)
{
    auto channel = std::make_shared<Channel>();
    channel->SetPosition(Location(x, y, z));
    return channel;
}

TEST(ChannelTest, DefaultJsonAndPartialReads)
{
    Channel channel;
    const std::string json = effects_test::to_json(channel);
    const std::string one = R"({"type":"qirstream.ConstantAnimation","Value":1})";
    EXPECT_EQ(json,
        R"({"type":"qirstream.Channel","Position":{"type":"qirstream.Location","X":0,"Y":0,"Z":0},"R":)" + one
            + R"(,"G":)" + one + R"(,"B":)" + one + R"(,"A":)" + one + "}");

    auto onlyType = effects_test::from_json<Channel>(R"({"type":"qirstream.Channel"})");
    ASSERT_NE(onlyType, nullptr);
    EXPECT_EQ(effects_test::to_json(*onlyType), json);

    channel.SetG(nullptr);
    channel.SetPosition(Location(0.5, -0.5, 0.25));
    const std::string withoutG = effects_test::to_json(channel);
    EXPECT_EQ(withoutG.find("\"G\""), std::string::npos);
    auto read = effects_test::from_json<Channel>(withoutG);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetG(), nullptr);
    EXPECT_EQ(read->GetG()->GetValue(), 1.0);
    EXPECT_EQ(read->GetPosition().GetX(), 0.5);
    EXPECT_EQ(read->GetPosition().GetZ(), 0.25);

    const JSONNode unknown = JSONNode::parse(
        R"({"type":"qirstream.Channel","Position":{"type":"nope","X":1},"B":{"type":"qirstream.Location"}})");
    read->Deserialize(&unknown);
    EXPECT_EQ(read->GetPosition().GetX(), 0.5);
    EXPECT_EQ(read->GetB()->GetValue(), 1.0);
}

class MultiChannelEffectTest : public ::testing::Test {
protected:
    // The channel of every light, by the index of the channel in the list.
    std::vector<int> Assignment(const MultiChannelEffect& effect, const std::vector<LightPtr>& lights)
    {
        std::vector<int> result;
        for (const LightPtr& light : lights) {
            const ChannelPtr channel = effect.GetChannelOf(light->GetId());
            int index = -1;
            for (std::size_t i = 0; i < effect.GetChannels()->size(); ++i) {
                if ((*effect.GetChannels())[i] == channel) {
                    index = static_cast<int>(i);
                }
            }
            result.push_back(index);
        }
        return result;
    }

    MultiChannelEffect effect{"multi", 0};
};

TEST_F(MultiChannelEffectTest, SpreadsLightsEvenlyClosestPairsFirst)
{
    struct Case {
        const char* what;
        std::vector<double> channelXs;
        std::vector<double> lightXs;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"closest pair first, then the far light", {-1, 1}, {-0.9, 0.8, 0.1}, {0, 1, 1}},
        {"five lights on two channels", {-1, 1}, {-1, -0.5, 0, 0.5, 1}, {0, 0, 0, 1, 1}},
        {"same position: earlier channel first", {0.5, 0.5}, {0.4, -1}, {0, 1}},
        {"equal distances: earlier light first", {0, 5}, {-0.5, 0.5}, {0, 1}},
        {"one channel takes everything", {0.3}, {-1, 0, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto channels = std::make_shared<ChannelList>();
        for (double x : c.channelXs) {
            channels->push_back(channel_at(x));
        }
        std::vector<LightPtr> lights;
        for (std::size_t i = 0; i < c.lightXs.size(); ++i) {
            lights.push_back(make_light(std::to_string(i), c.lightXs[i], 0));
        }
        effect.UpdateGroup(make_group(lights));
        effect.SetChannels(channels);
        EXPECT_EQ(Assignment(effect, lights), c.expected) << c.what;
    }
}

TEST_F(MultiChannelEffectTest, DuplicateIdsAndStrangersAndNoChannels)
{
    const std::vector<LightPtr> lights = {make_light("1", -1, 0), make_light("1", 1, 0)};
    effect.UpdateGroup(make_group(lights));
    EXPECT_TRUE(same_rgba(effect.GetColor(lights[0]), {0, 0, 0, 0}));

    effect.AddChannel(channel_at(1));
    effect.AddChannel(channel_at(-1));
    // The first assignment of id "1" stands: the closest pair (channel 0, the light at 1).
    EXPECT_EQ(effect.GetChannelOf("1"), (*effect.GetChannels())[0]);
    EXPECT_TRUE(same_rgba(effect.GetColor(make_light("9", 0, 0)), {0, 0, 0, 0}));

    effect.ClearChannels();
    EXPECT_EQ(effect.GetChannelOf("1"), nullptr);
    effect.UpdateGroup(nullptr);
    effect.AddChannel(channel_at(0));
    EXPECT_EQ(effect.GetChannelOf("1"), nullptr);
}

TEST_F(MultiChannelEffectTest, ColourFromTheChannelWithIntensity)
{
    struct Case {
        Rgba channel;
        double intensity;
        Rgba expected;
    };
    const Case cases[] = {
        {{1, 0, 0, 0.5}, -1, {1, 0, 0, 0.5}},
        {{1, 0, 0, 0.5}, 0.5, {0.5, 0, 0, 0.5}},
        {{1.5, 0.75, 0, 1.2}, -1, {1.5, 0.75, 0, 1.2}},
        {{1.5, 0.75, 0, 1.2}, 1, {1.0, 0.5, 0, 1.0}},
    };
    const LightPtr light = make_light("1", 0.2, 0.2);
    effect.UpdateGroup(make_group({light}));
    for (const Case& c : cases) {
        effect.SetChannels(std::make_shared<ChannelList>(ChannelList{std::make_shared<Channel>(Location(0, 0, 0),
            constant(c.channel.r), constant(c.channel.g), constant(c.channel.b), constant(c.channel.a))}));
        effect.SetIntensity(c.intensity);
        EXPECT_TRUE(same_rgba(effect.GetColor(light), c.expected)) << c.intensity;
    }
}

TEST_F(MultiChannelEffectTest, ChannelsAddedWhilePlayingAreMappedButMoveAfterTheNextEnable)
{
    effects_test::ClockFixtureBase clock;
    auto effectPtr = std::make_shared<MultiChannelEffect>("multi", 0);
    MultiChannelEffect& playing = *effectPtr;
    EXPECT_TRUE(playing.IsEndless());
    const std::vector<LightPtr> lights = {make_light("1", -1, 0), make_light("2", 1, 0)};
    Mixer mixer;
    mixer.SetGroup(make_group(lights));
    mixer.AddEffect(effectPtr);
    auto first = channel_at(-1);
    first->SetR(std::make_shared<TweenAnimation>(0, 1, 1000, TweenType::Linear));
    playing.AddChannel(first);
    EXPECT_EQ(playing.GetLength(), 1000.0);
    playing.Enable();

    auto second = channel_at(1);
    second->SetR(std::make_shared<TweenAnimation>(0, 1, 1000, TweenType::Linear));
    playing.AddChannel(second);
    EXPECT_EQ(playing.GetChannelOf("2"), second);

    clock.clock->now = 500;
    mixer.Render();
    EXPECT_DOUBLE_EQ(lights[0]->GetColor().GetR(), 0.5);
    EXPECT_DOUBLE_EQ(lights[1]->GetColor().GetR(), 0.0);

    playing.Enable();
    clock.clock->now = 750;
    mixer.Render();
    EXPECT_DOUBLE_EQ(lights[0]->GetColor().GetR(), 0.25);
    EXPECT_DOUBLE_EQ(lights[1]->GetColor().GetR(), 0.25);
}

TEST_F(MultiChannelEffectTest, JsonRoundTripRefillsTheSharedList)
{
    EXPECT_EQ(effects_test::to_json(effect), R"({"type":"qirstream.MultiChannelEffect","Name":"multi","Speed":)"
                                             R"({"type":"qirstream.ConstantAnimation","Value":1},"Channels":[]})");
    const std::vector<LightPtr> lights = {make_light("1", -1, 0), make_light("2", 1, 0)};
    effect.UpdateGroup(make_group(lights));
    effect.AddChannel(std::make_shared<Channel>(Location(1, 0, 0), constant(0.2), constant(0.4), constant(0.6),
        constant(1)));
    effect.AddChannel(channel_at(-1));
    const std::string json = effects_test::to_json(effect);

    auto read = effects_test::from_json<MultiChannelEffect>(json);
    ASSERT_NE(read, nullptr) << json;
    EXPECT_EQ(effects_test::to_json(*read), json);
    read->UpdateGroup(make_group(lights));
    EXPECT_TRUE(same_rgba(read->GetColor(lights[1]), {0.2, 0.4, 0.6, 1}));
    EXPECT_TRUE(same_rgba(read->GetColor(lights[0]), {1, 1, 1, 1}));

    const ChannelListPtr shared = effect.GetChannels();
    const JSONNode noChannels = JSONNode::parse(R"({"type":"qirstream.MultiChannelEffect",)"
                                                R"("Channels":[{"type":"qirstream.Color"},{"type":"nope"}]})");
    effect.Deserialize(&noChannels);
    EXPECT_EQ(effect.GetChannels(), shared);
    EXPECT_TRUE(shared->empty());
    EXPECT_TRUE(same_rgba(effect.GetColor(lights[0]), {0, 0, 0, 0}));
}

} // namespace

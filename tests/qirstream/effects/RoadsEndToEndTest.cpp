// The two main roads end to end: effects in a mixer, one stream frame rendered
// through the stream's render callback, and the colours as sent to a fake connector.
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/ManualEffect.h"
#include "qirstream/effects/Mixer.h"
#include "qirstream/model/CuboidArea.h"
#include "qirstream/transport/Stream.h"

#include "EffectsTestSupport.h"
#include "qirstream/transport/StreamFakes.h"
#include "qirstream/transport/StreamTestBridge.h"

#include <gtest/gtest.h>

#include <map>

using namespace qirstream;
using effects_test::Rgba;
using effects_test::same_rgba;

namespace {

constexpr std::size_t HeaderSize = 16 + 36; // protocol 2: header and group id

class RoadsEndToEndTest : public ::testing::Test, public effects_test::ClockFixtureBase {
protected:
    // Lights "0" to "7": two in each quadrant of the X-Y plane, at different heights.
    void SetUp() override
    {
        bridge = test::MakeReadyBridge(true, {"0", "1", "2", "3", "4", "5", "6", "7"});
        group = bridge->FindSelectedGroup();
        const double positions[8][3] = {{-0.8, 0.7, 0.5}, {-0.3, 0.2, -0.5}, {0.4, 0.9, 0}, {0.9, 0.1, 1},
            {-0.6, -0.4, 0}, {-0.1, -0.9, 0.3}, {0.2, -0.2, -1}, {0.7, -0.8, 0}};
        for (std::size_t i = 0; i < 8; ++i) {
            (*group->GetLights())[i]->SetPosition(Location(positions[i][0], positions[i][1], positions[i][2]));
        }
        mixer->SetGroup(group);
        connector = std::make_shared<test::FakeConnector>();
        stream = std::make_unique<Stream>(std::make_shared<StreamSettings>(), std::make_shared<test::FakeAppSettings>(),
            std::make_shared<test::FakeTimeManager>(), connector, std::make_shared<test::FakeStreamFactory>());
        ASSERT_TRUE(stream->Start(bridge));
        stream->SetRenderCallback([mixer = mixer] {
            mixer->Lock();
            mixer->Render();
            mixer->Unlock();
        });
    }

    void TearDown() override { stream->Stop(); }

    // Channel id to colour, from the last message sent.
    std::map<int, Rgba> SentColours()
    {
        const auto messages = connector->Messages();
        EXPECT_FALSE(messages.empty());
        std::map<int, Rgba> colours;
        if (messages.empty()) {
            return colours;
        }
        const auto& message = messages.back();
        EXPECT_EQ(message.size(), HeaderSize + 7 * group->GetLights()->size());
        auto word = [&](std::size_t at) { return ((message[at] << 8) | message[at + 1]) / 65535.0; };
        for (std::size_t at = HeaderSize; at + 7 <= message.size(); at += 7) {
            colours[message[at]] = {word(at + 1), word(at + 3), word(at + 5), 1};
        }
        return colours;
    }

    std::shared_ptr<Bridge> bridge;
    GroupPtr group;
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
    std::shared_ptr<test::FakeConnector> connector;
    std::unique_ptr<Stream> stream;
};

TEST_F(RoadsEndToEndTest, VideoRoadGivesEveryLightItsScreenAreasColour)
{
    struct Quadrant {
        CuboidArea box;
        Color colour;
        std::vector<int> lights;
    };
    const Quadrant quadrants[] = {
        {CuboidArea(Location(-1, 1, 1), Location(0, 0, -1), "front left", false), Color(1, 0, 0), {0, 1}},
        {CuboidArea(Location(0, 1, 1), Location(1, 0, -1), "front right", false), Color(0, 1, 0), {2, 3}},
        {CuboidArea(Location(-1, 0, 1), Location(0, -1, -1), "back left", false), Color(0, 0, 1), {4, 5}},
        {CuboidArea(Location(0, 0, 1), Location(1, -1, -1), "back right", false), Color(1, 0.5, 0.25), {6, 7}},
    };
    std::vector<std::shared_ptr<AreaEffect>> effects;
    mixer->Lock();
    for (const Quadrant& quadrant : quadrants) {
        auto effect = std::make_shared<AreaEffect>("background", 0, false);
        effect->SetArea(quadrant.box);
        mixer->AddEffect(effect);
        effect->Enable();
        effects.push_back(effect);
    }
    mixer->Unlock();

    // One frame of the synchroniser: write every area's screen colour, then render and send.
    for (std::size_t i = 0; i < effects.size(); ++i) {
        effects[i]->SetFixedColor(quadrants[i].colour);
    }
    stream->RenderFrame();

    const auto sent = SentColours();
    for (const Quadrant& quadrant : quadrants) {
        const Rgba expected = {quadrant.colour.GetR(), quadrant.colour.GetG(), quadrant.colour.GetB(), 1};
        for (int light : quadrant.lights) {
            EXPECT_TRUE(same_rgba((*group->GetLights())[light]->GetColor(), expected)) << light;
            ASSERT_EQ(sent.count(light), 1u) << light;
            const Rgba& got = sent.at(light);
            EXPECT_TRUE(same_rgba(Color(got.r, got.g, got.b, 1), expected, 1.0 / 65535)) << light;
        }
    }
}

TEST_F(RoadsEndToEndTest, AudioRoadSendsEachLightsManualColour)
{
    // A previous start's effects are finished and dropped at the next render.
    auto stale = std::make_shared<ManualEffect>("light", 0);
    stale->SetColor("0", Color(1, 1, 1, 1));
    stale->Enable();
    mixer->AddEffect(stale);

    std::vector<std::shared_ptr<ManualEffect>> effects;
    mixer->Lock();
    stale->Finish();
    for (std::size_t i = 0; i < group->GetLights()->size(); ++i) {
        auto effect = std::make_shared<ManualEffect>("light", 0);
        mixer->AddEffect(effect);
        effects.push_back(effect);
    }
    mixer->Unlock();

    for (int frame = 0; frame < 2; ++frame) {
        for (std::size_t i = 0; i < effects.size(); ++i) {
            const double level = (static_cast<double>(i) + frame) / 10.0;
            effects[i]->SetColor((*group->GetLights())[i]->GetId(), Color(level, 0.5, 1 - level, 1));
            if (effects[i]->IsDisabled()) {
                effects[i]->Enable();
            }
        }
        stream->RenderFrame();
        const auto sent = SentColours();
        for (std::size_t i = 0; i < effects.size(); ++i) {
            const double level = (static_cast<double>(i) + frame) / 10.0;
            const Rgba expected = {level, 0.5, 1 - level, 1};
            EXPECT_TRUE(same_rgba((*group->GetLights())[i]->GetColor(), expected, 1e-12)) << frame << " " << i;
            const Rgba& got = sent.at(static_cast<int>(i));
            EXPECT_TRUE(same_rgba(Color(got.r, got.g, got.b, 1), expected, 1.0 / 65535)) << frame << " " << i;
        }
    }
    EXPECT_EQ(connector->Messages().size(), 2u);
    EXPECT_EQ(mixer->GetEffectByName("light"), effects[0]);
}

} // namespace

#include "qirstream/effects/FramesAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qirstream;

namespace {

std::shared_ptr<FramesAnimation> frames(double fps, std::initializer_list<uint16_t> values)
{
    auto animation = std::make_shared<FramesAnimation>(fps);
    animation->SetFrames(std::make_shared<FrameList>(values));
    return animation;
}

TEST(FramesAnimationTest, InterpolatesAndHoldsTheLastFrame)
{
    auto animation = frames(10, {0, 65535, 0});
    EXPECT_DOUBLE_EQ(animation->GetLength(), 300);
    struct Case {
        double position;
        double value;
    };
    const Case cases[] = {{50, 0.5}, {100, 1.0}, {150, 0.5}, {200, 0}, {250, 0}, {400, 0}, {-10, 0}};
    for (const Case& c : cases) {
        double value = 0.77;
        animation->UpdateValue(value, c.position);
        EXPECT_DOUBLE_EQ(value, c.value) << c.position;
    }
    auto single = frames(24, {65535});
    for (double position : {-100.0, 0.0, 1e9}) {
        double value = 0;
        single->UpdateValue(value, position);
        EXPECT_EQ(value, 1.0);
    }
    auto descending = frames(10, {65535, 0, 13107});
    double value = 0;
    descending->UpdateValue(value, -50);
    EXPECT_DOUBLE_EQ(value, 0.2);
    descending->UpdateValue(value, std::nan(""));
    EXPECT_DOUBLE_EQ(value, 0.2);

    FramesAnimation empty;
    value = 0.3;
    empty.UpdateValue(value, 10);
    EXPECT_EQ(value, 0.3);
}

TEST(FramesAnimationTest, PackingTable)
{
    EXPECT_EQ(frames(24, {65535, 0, 32768})->PackFrames(), "//AAgA");
    struct Case {
        const char* text;
        std::vector<uint16_t> frames;
    };
    const Case cases[] = {
        {"//AAgA", {65535, 0, 32775}},
        {"AB", {16}},
        {"/", {}},
        {"A=/", {0}},
    };
    for (const Case& c : cases) {
        FramesAnimation animation;
        animation.UnpackFrames(c.text);
        EXPECT_EQ(*animation.GetFrames(), c.frames) << c.text;
    }
    EXPECT_EQ(frames(24, {16})->PackFrames(), "AB");
    EXPECT_EQ(frames(24, {17})->PackFrames(), "AB");
}

TEST(FramesAnimationTest, AddFrameTruncatesWithoutClamping)
{
    FramesAnimation animation;
    for (double value : {1.5, -0.25, 0.5, 1.0}) {
        animation.AddFrame(value);
    }
    EXPECT_EQ(*animation.GetFrames(), (FrameList{32766, 49153, 32767, 65535}));
    FramesAnimation exact;
    for (int frame = 0; frame <= 65535; ++frame) {
        exact.AddFrame(frame / 65535.0);
    }
    for (int frame = 0; frame <= 65535; ++frame) {
        ASSERT_EQ((*exact.GetFrames())[frame], frame);
    }
}

TEST(FramesAnimationTest, JsonForms)
{
    auto animation = frames(24, {65535, 0, 32768});
    animation->SetRepeatTimes(0);
    EXPECT_EQ(effects_test::to_json(*animation),
        R"({"type":"qirstream.FramesAnimation","RepeatTimes":0,"Fps":24,"Frames":"//AAgA"})");
    animation->SetCompressionEnabled(false);
    auto plain = effects_test::to_json(*animation);
    EXPECT_EQ(plain.substr(0, 75), R"({"type":"qirstream.FramesAnimation","RepeatTimes":0,"Fps":24,"Frames":[1,0,)");
    auto read = effects_test::from_json<FramesAnimation>(plain);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read->GetFrames(), *animation->GetFrames());
    EXPECT_TRUE(read->GetCompressionEnabled());
    EXPECT_EQ(read->GetRepeatTimes(), 0);

    auto endless = effects_test::from_json<FramesAnimation>(R"({"type":"qirstream.FramesAnimation","Frames":"//"})");
    ASSERT_NE(endless, nullptr);
    EXPECT_TRUE(endless->IsEndless());
    EXPECT_EQ(endless->GetFps(), 24);

    auto other = effects_test::from_json<FramesAnimation>(R"({"type":"qirstream.FramesAnimation","Frames":true})");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->GetFrames()->empty());
}

TEST(FramesAnimationTest, DefaultLengthAndNonPositiveRatesAreIgnored)
{
    FramesAnimation animation(48, 24);
    for (int i = 0; i < 48; ++i) {
        animation.AddFrame(0.5);
    }
    EXPECT_DOUBLE_EQ(animation.GetLength(), 2000);

    for (const char* json : {R"({"type":"qirstream.FramesAnimation","Fps":0,"Frames":"//AA"})",
             R"({"type":"qirstream.FramesAnimation","Fps":-5,"Frames":"//AA"})"}) {
        auto read = effects_test::from_json<FramesAnimation>(json);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetFps(), 24) << json;
        read->SetMarker(10);
        EXPECT_TRUE(std::isfinite(read->GetValue()));
        EXPECT_TRUE(std::isfinite(read->GetLength()));
    }
    FramesAnimation zero(0.0);
    EXPECT_EQ(zero.GetFps(), 24);
}

TEST(FramesAnimationTest, CloneSharesTheFrames)
{
    auto animation = frames(10, {0, 65535});
    auto clone = std::dynamic_pointer_cast<FramesAnimation>(animation->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetFrames(), animation->GetFrames());
    const JSONNode node = JSONNode::parse(R"({"Frames":"AA"})");
    clone->Deserialize(&node);
    EXPECT_EQ(animation->GetFrames()->size(), 1u);
}

} // namespace

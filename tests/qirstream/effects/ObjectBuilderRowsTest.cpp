#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/CurveAnimation.h"
#include "qirstream/effects/FramesAnimation.h"
#include "qirstream/effects/RandomAnimation.h"
#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/TweenAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

TEST(EffectsObjectBuilderTest, EveryAnimationRoundTripsByTypeName)
{
    auto sequence = std::make_shared<SequenceAnimation>(2);
    sequence->AddAnimation(std::make_shared<TweenAnimation>(0, 1, 10, TweenType::EaseInOutQuad), "b");
    auto frames = std::make_shared<FramesAnimation>(30);
    frames->AddFrame(0.5);
    auto curve = std::make_shared<CurveAnimation>();
    curve->AddPoint(std::make_shared<Point>(1, 2));
    const std::vector<AnimationPtr> animations = {
        std::make_shared<ConstantAnimation>(0.4, 100),
        std::make_shared<RandomAnimation>(0.1, 0.9, 10, 20, TweenType::EaseInOutSine, 5000),
        curve,
        sequence,
        std::make_shared<TweenAnimation>(0.3, 0.6, 250, TweenType::EaseInOutSine),
        frames,
    };
    for (const AnimationPtr& animation : animations) {
        const std::string json = effects_test::to_json(*animation);
        auto read = effects_test::from_json<Animation>(json);
        ASSERT_NE(read, nullptr) << json;
        EXPECT_EQ(typeid(*read), typeid(*animation));
        EXPECT_EQ(read->GetTypeName(), animation->GetTypeName());
        EXPECT_EQ(effects_test::to_json(*read), json);
    }
}

TEST(EffectsObjectBuilderTest, ClassesWithoutRowsBuildNothing)
{
    for (const char* type : {"qirstream.Point", "qirstream.CurveData", "qirstream.CurveOptions",
             "qirstream.RandomAnimation", "qirstream.Animation"}) {
        const JSONNode node = JSONNode::parse(std::string(R"({"type":")") + type + "\"}");
        EXPECT_EQ(Serializable::DeserializeObject(&node), nullptr) << type;
    }
}

} // namespace

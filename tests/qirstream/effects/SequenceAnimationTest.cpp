#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/TweenAnimation.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

// A tween that counts its restarts.
class CountingTween : public TweenAnimation {
public:
    CountingTween(double begin, double end)
        : TweenAnimation(begin, end, 1000, TweenType::Linear)
    {
    }
    void Restart() override
    {
        ++restarts;
        TweenAnimation::Restart();
    }
    int restarts = 0;
};

class SequenceAnimationTest : public ::testing::Test {
protected:
    SequenceAnimationTest() { build(0); }

    void build(double repeatTimes)
    {
        sequence = std::make_shared<SequenceAnimation>(repeatTimes);
        a = std::make_shared<CountingTween>(0, 1);
        b = std::make_shared<CountingTween>(10, 20);
        sequence->AddAnimation(a, "");
        sequence->AddAnimation(b, "");
    }

    std::shared_ptr<SequenceAnimation> sequence;
    std::shared_ptr<CountingTween> a;
    std::shared_ptr<CountingTween> b;
};

TEST_F(SequenceAnimationTest, PlaysTheChildrenOneAfterTheOther)
{
    struct Case {
        double position;
        double value;
    };
    const Case cases[] = {{400, 0.4}, {1000, 10}, {1500, 15}, {2500, 15}};
    for (const Case& c : cases) {
        sequence->SetMarker(c.position);
        EXPECT_DOUBLE_EQ(sequence->GetValue(), c.value) << c.position;
    }
    EXPECT_EQ(b->restarts, 1);
    EXPECT_DOUBLE_EQ(sequence->GetLength(), 2000);
    EXPECT_FALSE(sequence->IsPlaying());
}

TEST_F(SequenceAnimationTest, RepeatWrapRestartsTheFirstChild)
{
    build(1);
    sequence->SetMarker(1500);
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 15);
    const int restartsBefore = a->restarts;
    sequence->SetMarker(2500);
    EXPECT_DOUBLE_EQ(sequence->GetMarker(), 500);
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 0.5);
    EXPECT_EQ(a->restarts, restartsBefore + 1);
    sequence->SetMarker(4500);
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 0.5);
}

TEST_F(SequenceAnimationTest, AnEndlessChildMakesItEndless)
{
    sequence->AddAnimation(std::make_shared<ConstantAnimation>(1.0), "");
    EXPECT_EQ(sequence->GetLength(), Animation::Endless);
    SequenceAnimation empty;
    EXPECT_EQ(empty.GetLength(), 0);
    empty.SetValue(0.3);
    empty.SetMarker(100);
    EXPECT_EQ(empty.GetValue(), 0.3);
    EXPECT_FALSE(empty.IsPlaying());
}

TEST_F(SequenceAnimationTest, BookmarksAndTriggers)
{
    EXPECT_EQ(sequence->AddAnimation(std::make_shared<TweenAnimation>(100, 200, 1000, TweenType::Linear), "x"), 2);
    EXPECT_EQ(sequence->GetBookmark("x"), std::make_pair(true, 2));
    EXPECT_EQ(sequence->AddAnimation(std::make_shared<TweenAnimation>(300, 400, 1000, TweenType::Linear), "x"), 3);
    EXPECT_EQ(sequence->GetBookmark("x"), std::make_pair(true, 3));
    EXPECT_EQ(sequence->GetBookmark("y"), std::make_pair(false, 0));

    sequence->SetMarker(5000);
    sequence->TriggerBookmark("x");
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 300);
    sequence->SetMarker(5100);
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 310);
    EXPECT_DOUBLE_EQ(sequence->GetLength(), 1000);
    EXPECT_DOUBLE_EQ(sequence->GetTriggerMarker(), 5000);
    EXPECT_TRUE(sequence->IsPlaying());

    sequence->TriggerBookmark("unknown");
    EXPECT_DOUBLE_EQ(sequence->GetTriggerMarker(), 5000);

    sequence->Restart();
    EXPECT_DOUBLE_EQ(sequence->GetTriggerMarker(), 0);
    EXPECT_DOUBLE_EQ(sequence->GetLength(), 4000);
}

TEST_F(SequenceAnimationTest, TriggerFromValueContinuesWhereTheChildMatches)
{
    sequence->AddAnimation(std::make_shared<TweenAnimation>(0, 1, 1000, TweenType::Linear), "ramp");
    sequence->SetMarker(300);
    ASSERT_DOUBLE_EQ(sequence->GetValue(), 0.3);
    sequence->SetMarker(4000);
    sequence->TriggerBookmarkFromValue("ramp");
    EXPECT_DOUBLE_EQ(sequence->GetTriggerMarker(), 3700);
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 0.3);
    sequence->SetMarker(4100);
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 0.4);
}

TEST_F(SequenceAnimationTest, BookmarkThatNamesNoChildIsHarmless)
{
    auto read = effects_test::from_json<SequenceAnimation>(
        R"({"type":"qirstream.SequenceAnimation","RepeatTimes":0,"Sequences":[],"bookmarks":{"far":7,"neg":-2}})");
    ASSERT_NE(read, nullptr);
    read->SetValue(0.5);
    read->TriggerBookmarkFromValue("far");
    read->TriggerBookmarkFromValue("neg");
    read->TriggerBookmark("far");
    read->TriggerBookmark("neg");
    read->SetMarker(100);
    EXPECT_EQ(read->GetValue(), 0.5);
    EXPECT_FALSE(read->IsPlaying());
}

TEST_F(SequenceAnimationTest, NestedTriggeredSequenceCountsItsTriggerMarker)
{
    auto inner = std::make_shared<SequenceAnimation>(0);
    inner->AddAnimation(std::make_shared<TweenAnimation>(0, 1, 1000, TweenType::Linear), "start");
    SequenceAnimation outer(0);
    outer.AddAnimation(inner, "");
    outer.AddAnimation(std::make_shared<TweenAnimation>(5, 6, 1000, TweenType::Linear), "");
    outer.SetMarker(100);
    inner->TriggerBookmark("start"); // the inner trigger marker becomes 100
    ASSERT_DOUBLE_EQ(inner->GetTriggerMarker(), 100);

    EXPECT_DOUBLE_EQ(outer.GetLength(), 2000);
    // The inner child stays current up to 1100: its length plus its trigger marker.
    outer.SetMarker(1050);
    EXPECT_DOUBLE_EQ(outer.GetValue(), 0.95);
    outer.SetMarker(2050);
    EXPECT_TRUE(outer.IsPlaying());
    outer.SetMarker(2100);
    EXPECT_FALSE(outer.IsPlaying());
}

TEST_F(SequenceAnimationTest, JsonRoundTrip)
{
    sequence->AddAnimation(std::make_shared<TweenAnimation>(0, 1, 500, TweenType::EaseInOutSine), "mark");
    const std::string json = effects_test::to_json(*sequence);
    EXPECT_EQ(json,
        R"({"type":"qirstream.SequenceAnimation","RepeatTimes":0,"Sequences":[)"
        R"({"type":"qirstream.TweenAnimation","TweenType":"Linear","Begin":0,"End":1,"Time":1000},)"
        R"({"type":"qirstream.TweenAnimation","TweenType":"Linear","Begin":10,"End":20,"Time":1000},)"
        R"({"type":"qirstream.TweenAnimation","TweenType":"EaseInOutSine","Begin":0,"End":1,"Time":500}],)"
        R"("bookmarks":{"mark":2}})");
    auto read = effects_test::from_json<SequenceAnimation>(json);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSequenceCount(), 3u);
    EXPECT_EQ(read->GetBookmark("mark"), std::make_pair(true, 2));
    EXPECT_EQ(read->GetRepeatTimes(), 0);
    EXPECT_EQ(effects_test::to_json(*read), json);
}

TEST_F(SequenceAnimationTest, UnbuildableElementsAreSkipped)
{
    auto read = effects_test::from_json<SequenceAnimation>(
        R"({"type":"qirstream.SequenceAnimation","Sequences":[{"type":"nope"},{"X":1},)"
        R"({"type":"qirstream.Point"},{"type":"qirstream.TweenAnimation"}]})");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSequenceCount(), 1u);
    EXPECT_TRUE(read->IsEndless());
    read->SetMarker(2500);
    EXPECT_DOUBLE_EQ(read->GetValue(), 0.5);
}

TEST_F(SequenceAnimationTest, CloneCopiesTheChildren)
{
    sequence->SetMarker(1500);
    auto clone = std::dynamic_pointer_cast<SequenceAnimation>(sequence->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->GetSequences(), sequence->GetSequences());
    EXPECT_NE(clone->GetSequences()->at(0), sequence->GetSequences()->at(0));
    clone->SetMarker(1600);
    EXPECT_DOUBLE_EQ(clone->GetValue(), 16);
    EXPECT_DOUBLE_EQ(sequence->GetValue(), 15);
}

} // namespace

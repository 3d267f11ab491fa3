#include "qirstream/effects/ActionPlayer.h"
#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/Player.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

class PlayerTest : public ::testing::Test, public effects_test::ClockFixtureBase {
protected:
    std::shared_ptr<ConstantAnimation> finite(double length) { return std::make_shared<ConstantAnimation>(0.5, length); }
    std::shared_ptr<ConstantAnimation> endless() { return std::make_shared<ConstantAnimation>(0.5); }
};

TEST_F(PlayerTest, NewPlayerHasEnded)
{
    auto animation = finite(1000);
    animation->SetMarker(42);
    Player player(MakeAnimationList(animation));
    clock->now = 500;
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 42);
    EXPECT_TRUE(player.IsFinished());
}

TEST_F(PlayerTest, PositionIsScaledByTheSpeedOfEachStep)
{
    struct Case {
        double speed;
        int64_t elapsed;
        double marker;
    };
    const Case cases[] = {
        {1.0, 500, 500},
        {2.0, 500, 1000},
        {0.5, 1001, 501}, // 500.5 rounds away from zero
        {0.0, 700, 0},
    };
    for (const Case& c : cases) {
        auto animation = finite(1e9);
        Player player;
        player.SetAnimations(MakeAnimationList(animation));
        clock->now = 1000;
        player.Start();
        player.SetSpeed(c.speed);
        clock->now = 1000 + c.elapsed;
        player.Update();
        EXPECT_EQ(animation->GetMarker(), c.marker) << c.speed;
    }
}

TEST_F(PlayerTest, SpeedChangeScalesOnlyTheNextInterval)
{
    auto animation = finite(1e9);
    Player player(MakeAnimationList(animation));
    clock->now = 0;
    player.Start();
    clock->now = 100;
    player.Update();
    player.SetSpeed(3.0);
    clock->now = 200;
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 400);
}

TEST_F(PlayerTest, StopFreezesAtTheStopPositionThenEnds)
{
    auto animation = finite(1e9);
    Player player(MakeAnimationList(animation));
    player.Start();
    clock->now = 700;
    player.Update();
    player.Stop();
    clock->now = 900;
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 700);
    EXPECT_EQ(player.GetState(), Player::Ended);
    animation->SetMarker(5);
    clock->now = 1000;
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 5);
}

TEST_F(PlayerTest, EndsWhenEveryFiniteAnimationHasPlayedOut)
{
    auto animation = finite(1000);
    auto forever = endless();
    Player player(MakeAnimationList(animation, forever));
    player.Start();
    clock->now = 999;
    EXPECT_FALSE(player.IsFinished());
    clock->now = 1000;
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 1000);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(player.GetState(), Player::Ended);
    clock->now = 1500;
    player.Update();
    EXPECT_EQ(forever->GetMarker(), 1000);
}

TEST_F(PlayerTest, EndlessOrEmptyListsPlayUntilStopped)
{
    Player empty;
    empty.Start();
    clock->now = 100000;
    EXPECT_FALSE(empty.IsFinished());

    Player player(MakeAnimationList(endless()));
    player.Start();
    clock->now = 200000;
    EXPECT_FALSE(player.IsFinished());
    player.Stop();
    EXPECT_TRUE(player.IsFinished());
}

TEST_F(PlayerTest, StartMeasuresFromZeroAndRestartsTheAnimations)
{
    auto animation = finite(1e9);
    Player player(MakeAnimationList(animation));
    clock->now = 5000;
    player.Start();
    EXPECT_EQ(animation->GetMarker(), 0);
    clock->now = 5300;
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 300);
}

TEST_F(PlayerTest, SetAnimationsRestartsOnlyNewcomers)
{
    auto played = finite(1e9);
    Player player(MakeAnimationList(played));
    player.Start();
    clock->now = 400;
    player.Update();
    auto newcomer = finite(1e9);
    newcomer->SetMarker(77);
    player.SetAnimations(MakeAnimationList(played, newcomer));
    EXPECT_EQ(played->GetMarker(), 400);
    EXPECT_EQ(newcomer->GetMarker(), 0);
}

TEST_F(PlayerTest, NonFiniteSpeedAdvancesNothing)
{
    auto animation = finite(1e9);
    Player player(MakeAnimationList(animation));
    player.Start();
    player.SetSpeed(std::numeric_limits<double>::infinity());
    clock->now = 100;
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 0);
}

TEST(ActionPlayerTest, MarkersFollowThePositionWhilePlaying)
{
    auto animation = std::make_shared<ConstantAnimation>(0.5, 1e9);
    ActionPlayer player(MakeAnimationList(animation));
    player.SetPosition(250);
    player.SetSpeed(2.0);
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 0);
    EXPECT_TRUE(player.IsFinished());

    player.Start();
    player.Update();
    EXPECT_EQ(animation->GetMarker(), 500);
    EXPECT_FALSE(player.IsFinished());
    player.Stop();
    player.SetPosition(1000);
    EXPECT_TRUE(player.IsFinished());
    EXPECT_EQ(animation->GetMarker(), 500);
}

} // namespace

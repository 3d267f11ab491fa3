#include "FakeCaptureClock.h"

#include "Source/ScreenCapture/CaptureLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace ScreenCapture;
using namespace std::chrono_literals;
using corvane::test::FakeCaptureClock;

namespace {

// Counts the loop's passes and lets the test wait for a given count.
class PassCounter {
public:
    CaptureLoop::Pass Pass()
    {
        return [this](const Util::TRect<int>& zone) {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                ++mPasses;
                mZone = zone;
            }
            mChanged.notify_all();
            return None;
        };
    }

    bool AwaitPasses(int count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, 10s, [&] { return mPasses >= count; });
    }

    int Passes() { return Read().first; }
    Util::TRect<int> Zone() { return Read().second; }

private:
    // The passes so far and the zone of the last.
    std::pair<int, Util::TRect<int>> Read()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return {mPasses, mZone};
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    int mPasses = 0;
    Util::TRect<int> mZone;
};

class CaptureLoopTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCaptureClock> clock = std::make_shared<FakeCaptureClock>();
    CaptureLoop loop{"CaptureLoopTest", clock, {}};
    PassCounter counter;
    const ICaptureClock::TimePoint start = clock->Now();
};

}  // namespace

TEST_F(CaptureLoopTest, PassesKeepToTheIntervalGrid)
{
    const Util::TRect<int> zone{10, 20, 300, 400};
    loop.Start(100, zone, counter.Pass(), {});
    ASSERT_TRUE(counter.AwaitPasses(1)) << "the first pass runs at the start";
    EXPECT_EQ(counter.Zone(), zone);
    ASSERT_TRUE(clock->AwaitWaitFor(start + 100ms));
    clock->Advance(99ms);
    ASSERT_TRUE(clock->AwaitWaitFor(start + 100ms)) << "still waiting one millisecond before the grid point";
    EXPECT_EQ(counter.Passes(), 1);
    const Util::TRect<int> otherZone{0, 0, 50, 60};
    loop.SetZone(otherZone);
    clock->Advance(1ms);
    ASSERT_TRUE(counter.AwaitPasses(2));
    EXPECT_EQ(counter.Zone(), otherZone);
    ASSERT_TRUE(clock->AwaitWaitFor(start + 200ms));

    // A pass that starts late keeps the grid: the next grid point, not an interval later.
    clock->Advance(130ms);
    ASSERT_TRUE(counter.AwaitPasses(3));
    ASSERT_TRUE(clock->AwaitWaitFor(start + 300ms));
    loop.Stop();
    EXPECT_EQ(counter.Passes(), 3);
}

TEST_F(CaptureLoopTest, AnnouncedFramesDriveThePasses)
{
    loop.SetFrameSources(2);
    const auto first = loop.FrameAnnouncer(0);
    const auto second = loop.FrameAnnouncer(1);
    loop.Start(16, {}, counter.Pass(), {});
    ASSERT_TRUE(clock->AwaitWaitFor(start + CaptureLoop::kIdlePass)) << "no pass before a frame";
    EXPECT_EQ(counter.Passes(), 0);

    // One display's frame waits for the other's, half an interval at most.
    first();
    first();
    ASSERT_TRUE(clock->AwaitWaitFor(start + 8ms));
    EXPECT_EQ(counter.Passes(), 0);
    second();
    ASSERT_TRUE(counter.AwaitPasses(1)) << "both displays have a new frame: the pass runs at once";

    first();
    ASSERT_TRUE(clock->AwaitWaitFor(start + 8ms));
    clock->Advance(8ms);
    ASSERT_TRUE(counter.AwaitPasses(2)) << "the late display had its half interval";

    // Without frames a pass still runs now and then, so that errors surface.
    ASSERT_TRUE(clock->AwaitWaitFor(start + 8ms + CaptureLoop::kIdlePass));
    EXPECT_EQ(counter.Passes(), 2);
    clock->Advance(CaptureLoop::kIdlePass);
    ASSERT_TRUE(counter.AwaitPasses(3));
    loop.Stop();
    EXPECT_EQ(counter.Passes(), 3);
}

TEST_F(CaptureLoopTest, AnnouncersOutliveTheLoopAndStopEndsAWait)
{
    std::function<void()> announce;
    {
        CaptureLoop shortLived{"CaptureLoopTest", clock, {}};
        shortLived.SetFrameSources(1);
        announce = shortLived.FrameAnnouncer(0);
        shortLived.Start(16, {}, counter.Pass(), {});
        ASSERT_TRUE(clock->AwaitWaitFor(start + CaptureLoop::kIdlePass));
    }
    announce();
    EXPECT_EQ(counter.Passes(), 0);
}

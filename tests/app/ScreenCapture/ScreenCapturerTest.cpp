#include "FakeCaptureClock.h"
#include "FakeCaptureMethod.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/ScreenCapture/IScreenCaptureSink.h"
#include "Source/ScreenCapture/ScreenCapturer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

using namespace ScreenCapture;
using corvane::test::AppLogCapture;
using corvane::test::FakeCaptureClock;
using corvane::test::FakeCaptureMethod;

namespace {

class FrameRecorder : public IScreenCaptureSink {
public:
    void OnCaptureData(std::shared_ptr<Graphics::IBitmap> frame, const Util::Display& display) override
    {
        frames.push_back(frame);
        views.push_back(frame->GetView());
        displays.push_back(display.displayId);
    }
    std::vector<std::shared_ptr<Graphics::IBitmap>> frames;
    std::vector<Util::TRect<int>> views;
    std::vector<std::uint32_t> displays;
};

class ScreenCapturerTest : public ::testing::Test {
protected:
    std::shared_ptr<ScreenCapturer> Make(bool isAsync = false)
    {
        CapturerEnvironment environment;
        environment.createMethod = [this] { return method; };
        environment.screenCaptureIsAsync = isAsync;
        environment.clock = clock;
        environment.queueOnMainThread = [this](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(queueMutex);
            mainThreadQueue.push_back(std::move(task));
            queued.notify_all();
        };
        auto capturer = ScreenCapturer::Create(environment);
        capturer->AddSink(sink);
        return capturer;
    }

    static Util::Display DisplayNumber(std::uint32_t id)
    {
        Util::Display display;
        display.displayId = id;
        display.width = 64;
        display.height = 36;
        return display;
    }

    std::shared_ptr<FakeCaptureMethod> method = std::make_shared<FakeCaptureMethod>();
    std::shared_ptr<ICaptureClock> clock = SteadyCaptureClock::Shared();
    std::shared_ptr<FrameRecorder> sink = std::make_shared<FrameRecorder>();
    std::mutex queueMutex;
    std::condition_variable queued;
    std::vector<std::function<void()>> mainThreadQueue;
};

}  // namespace

TEST_F(ScreenCapturerTest, OverlappingCaptureAnswersBusyAndDeliversNothing)
{
    auto capturer = Make();
    capturer->SetDisplay(DisplayNumber(1));
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    method->onCapture = [&] {
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
    };
    auto running = std::async(std::launch::async, [&] { return capturer->Capture({}); });
    entered.get_future().wait();
    EXPECT_EQ(capturer->Capture({}), Busy);
    EXPECT_EQ(method->captures, 1);
    release.set_value();
    EXPECT_EQ(running.get(), None);
    EXPECT_EQ(sink->frames.size(), 1u);
    EXPECT_EQ(capturer->Capture({}), None) << "busy is cleared afterwards";
}

TEST_F(ScreenCapturerTest, KeepLastFrameRedeliversWithTheOldView)
{
    auto capturer = Make();
    capturer->SetDisplay(DisplayNumber(3));
    method->Queue({{false, 0}});
    EXPECT_EQ(capturer->Capture({}), None);
    EXPECT_TRUE(sink->frames.empty()) << "no previous frame";

    capturer->SetKeepLastFrame(true);
    method->Queue({{true, 0}, {false, 0}, {false, 15}});
    capturer->Capture({});
    ASSERT_EQ(sink->frames.size(), 1u);
    // A consumer narrows the delivered view (as the analysers do) before the next capture.
    method->bitmap->SetView({1, 2, 30, 20});
    Util::TRect<int> firstView = sink->views[0];
    method->bitmap->SetView({5, 5, 10, 10});
    EXPECT_EQ(capturer->Capture({}), None);
    ASSERT_EQ(sink->frames.size(), 2u);
    EXPECT_EQ(sink->views[1], firstView);
    EXPECT_EQ(capturer->Capture({}), CaptureFailed) << "method errors are answered, the frame still comes";
    EXPECT_EQ(sink->frames.size(), 3u);
    EXPECT_EQ(sink->displays, (std::vector<std::uint32_t>{3, 3, 3}));

    capturer->SetKeepLastFrame(false);
    method->Queue({{false, 0}});
    capturer->Capture({});
    EXPECT_EQ(sink->frames.size(), 3u);

    capturer->SetKeepLastFrame(true);
    capturer->SetDisplay(DisplayNumber(4));
    method->Queue({{false, 0}});
    capturer->Capture({});
    EXPECT_EQ(sink->frames.size(), 3u) << "SetDisplay forgets the last frame";
}

TEST_F(ScreenCapturerTest, DisplayChoiceIsRetriedUntilAccepted)
{
    auto capturer = Make();
    method->setDisplayAnswer = DisplayTimeout;
    capturer->SetDisplay(DisplayNumber(9));
    EXPECT_EQ(capturer->Capture({}), DisplayTimeout);
    EXPECT_EQ(method->captures, 0);
    EXPECT_TRUE(sink->frames.empty());
    method->setDisplayAnswer = None;
    EXPECT_EQ(capturer->Capture({}), None) << "busy was cleared by the failed attempt";
    EXPECT_EQ(method->lastDisplay.displayId, 9u);
    EXPECT_EQ(sink->frames.size(), 1u);
    const int choices = method->setDisplays;
    capturer->Capture({});
    EXPECT_EQ(method->setDisplays, choices) << "an accepted display is not chosen again";
}

TEST_F(ScreenCapturerTest, PrivateCaptureRetriesAndDeliversNothing)
{
    auto capturer = Make();
    capturer->SetDisplay(DisplayNumber(1));
    method->Queue({{false, 0}, {false, 0}, {true, 0}});
    int error = -1;
    auto frame = capturer->CapturePrivate(error, {});
    EXPECT_TRUE(frame);
    EXPECT_FALSE(method->lastDownsize);
    EXPECT_EQ(method->captures, 3);
    EXPECT_TRUE(sink->frames.empty());

    AppLogCapture log;
    method->Queue({{false, 0}, {false, 8}});
    EXPECT_EQ(capturer->CapturePrivate(error, {}), nullptr);
    EXPECT_EQ(error, CaptureException);
    EXPECT_EQ(method->captures, 5) << "error 8 ends the attempts";
    EXPECT_EQ(log.Count("Unable to do a private capture!\n"), 1);

    std::initializer_list<FakeCaptureMethod::Step> none{{false, 0}};
    for (int i = 0; i < 60; ++i) {
        method->Queue(none);
    }
    EXPECT_EQ(capturer->CapturePrivate(error, {}), nullptr);
    EXPECT_EQ(method->captures, 55) << "at most 50 attempts";
    EXPECT_EQ(log.Count("Unable to do a private capture!\n"), 2);
}

TEST_F(ScreenCapturerTest, SinksAreListedOnceAndRemovedOnce)
{
    auto capturer = Make();
    capturer->AddSink(sink);
    auto other = std::make_shared<FrameRecorder>();
    capturer->RemoveSink(other);
    capturer->SetDisplay(DisplayNumber(1));
    capturer->Capture({});
    EXPECT_EQ(sink->frames.size(), 1u);
    capturer->RemoveSink(sink);
    capturer->Capture({});
    EXPECT_EQ(sink->frames.size(), 1u);
}

TEST_F(ScreenCapturerTest, SelfDrivenMethodsNeverGetACaptureThread)
{
    auto capturer = Make(true);
    EXPECT_FALSE(capturer->NeedsCaptureThread());
    capturer->SetAsync(true);
    EXPECT_FALSE(capturer->IsAsync());
    capturer->Start(1, {}, {});
    EXPECT_EQ(method->starts, 1);
    EXPECT_EQ(method->captures, 0) << "no thread captures by itself";
    capturer->Stop();
    EXPECT_EQ(method->stops, 1);
    capturer->Reset();
    EXPECT_EQ(method->resets, 1);
}

TEST_F(ScreenCapturerTest, CaptureThreadReportsOneErrorAtATimeOnTheMainThread)
{
    method->asynchronous = false;
    auto capturer = Make(true);
    ASSERT_TRUE(capturer->IsAsync());
    capturer->SetDisplay(DisplayNumber(1));
    for (int i = 0; i < 200; ++i) {
        method->Queue({{false, 15}});
    }
    std::vector<CaptureError> reported;
    capturer->Start(1, {}, [&](CaptureError error) { reported.push_back(error); });
    {
        std::unique_lock<std::mutex> lock(queueMutex);
        ASSERT_TRUE(queued.wait_for(lock, std::chrono::seconds(10), [&] { return !mainThreadQueue.empty(); }));
    }
    // While the report waits for the main thread, the thread goes on without capturing.
    const int capturesBefore = method->captures;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(method->captures, capturesBefore);
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        tasks.swap(mainThreadQueue);
    }
    ASSERT_EQ(tasks.size(), 1u);
    tasks[0]();
    EXPECT_EQ(reported, (std::vector<CaptureError>{CaptureFailed}));
    {
        std::unique_lock<std::mutex> lock(queueMutex);
        ASSERT_TRUE(queued.wait_for(lock, std::chrono::seconds(10), [&] { return !mainThreadQueue.empty(); }))
            << "reporting is armed again";
    }
    capturer->Stop();
}

TEST_F(ScreenCapturerTest, CaptureThreadCapturesOncePerIntervalOfItsClock)
{
    auto fake = std::make_shared<FakeCaptureClock>();
    clock = fake;
    const auto start = fake->Now();
    method->asynchronous = false;
    auto capturer = Make(true);
    capturer->SetDisplay(DisplayNumber(1));
    capturer->Start(40, {}, {});
    ASSERT_TRUE(fake->AwaitWaitFor(start + std::chrono::milliseconds(40)));
    EXPECT_EQ(method->captures, 1);
    EXPECT_EQ(method->starts, 1);
    fake->Advance(std::chrono::milliseconds(40));
    ASSERT_TRUE(fake->AwaitWaitFor(start + std::chrono::milliseconds(80)));
    EXPECT_EQ(method->captures, 2);

    capturer->SetInterval(100);
    fake->Advance(std::chrono::milliseconds(40));
    ASSERT_TRUE(fake->AwaitWaitFor(start + std::chrono::milliseconds(180))) << "the new interval counts from now on";
    EXPECT_EQ(method->captures, 3);
    capturer->Stop();
    EXPECT_EQ(method->captures, 3);
}

TEST_F(ScreenCapturerTest, PrivateCaptureWaitsForTheCaptureInProgress)
{
    auto fake = std::make_shared<FakeCaptureClock>();
    clock = fake;
    auto capturer = Make();
    capturer->SetDisplay(DisplayNumber(1));
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    method->onCapture = [&, calls = 0]() mutable {
        if (calls++ == 0) {
            entered.set_value();
            released.wait();
        }
    };
    auto running = std::async(std::launch::async, [&] { return capturer->Capture({}); });
    entered.get_future().wait();
    auto privateCapture = std::async(std::launch::async, [&] {
        int error = -1;
        return capturer->CapturePrivate(error, {});
    });
    ASSERT_TRUE(fake->AwaitWaitFor(ICaptureClock::TimePoint::max())) << "it waits for the capture to end";
    EXPECT_EQ(method->captures, 1);
    release.set_value();
    EXPECT_EQ(running.get(), None);
    EXPECT_TRUE(privateCapture.get());
    EXPECT_EQ(method->captures, 2);
    EXPECT_EQ(sink->frames.size(), 1u) << "the private frame is the caller's alone";
}

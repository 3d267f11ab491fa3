#include "FakeCaptureMethod.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "Source/ScreenCapture/ScreenCapturer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace ScreenCapture;
using corvane::test::AppLogCapture;
using corvane::test::FakeCaptureMethod;

namespace {

class SetRecorder : public IMultiScreenCaptureSink {
public:
    void OnCaptureData(const FrameSet& frames) override
    {
        std::vector<std::uint32_t> ids;
        for (const auto& [display, bitmap] : frames) {
            ids.push_back(display.displayId);
        }
        sets.push_back(ids);
    }
    std::vector<std::vector<std::uint32_t>> sets;
};

class MultiScreenCapturerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CapturerEnvironment environment;
        environment.createMethod = [this] {
            methods.push_back(std::make_shared<FakeCaptureMethod>());
            return methods.back();
        };
        capturer = MultiScreenCapturer::Create(environment);
        capturer->AddSink(sink);
    }

    static std::vector<Util::Display> Displays(std::initializer_list<std::uint32_t> ids)
    {
        std::vector<Util::Display> displays;
        for (auto id : ids) {
            Util::Display display;
            display.displayId = id;
            display.bounds = {0, 0, 64, 36};
            display.width = 64;
            display.height = 36;
            displays.push_back(display);
        }
        return displays;
    }

    std::vector<std::shared_ptr<FakeCaptureMethod>> methods;
    std::shared_ptr<MultiScreenCapturer> capturer;
    std::shared_ptr<SetRecorder> sink = std::make_shared<SetRecorder>();
};

}  // namespace

TEST_F(MultiScreenCapturerTest, NewCapturerHasNoDisplaysAndNoPrivateCapture)
{
    std::vector<Util::Display> displays(2);
    capturer->GetDisplays(displays);
    EXPECT_TRUE(displays.empty());
    int error = 0;
    EXPECT_EQ(capturer->CapturePrivate(error, {}), nullptr);
    EXPECT_EQ(capturer->SetDisplays({}), NoDisplays);
    EXPECT_EQ(methods.size(), 1u);
    EXPECT_FALSE(capturer->IsAsync());
}

TEST_F(MultiScreenCapturerTest, OneDisplayCallsSinksWithOneFrameEveryPass)
{
    ASSERT_EQ(capturer->SetDisplays(Displays({5})), None);
    capturer->AddSink(sink);
    EXPECT_EQ(capturer->Capture({}), None);
    EXPECT_EQ(capturer->Capture({}), None);
    EXPECT_EQ(sink->sets, (std::vector<std::vector<std::uint32_t>>{{5}, {5}})) << "registered twice, called once";
    methods[0]->Queue({{false, 0}});
    capturer->Capture({});
    EXPECT_EQ(sink->sets.size(), 2u) << "one display keeps no last frame";
}

TEST_F(MultiScreenCapturerTest, FirstCapturerErrorLeavesTheSetIncompleteAndWarnsNextPass)
{
    ASSERT_EQ(capturer->SetDisplays(Displays({1, 2})), None);
    ASSERT_EQ(methods.size(), 2u);
    capturer->Start(16, {}, {});
    ASSERT_EQ(capturer->Capture({}), None);
    ASSERT_EQ(sink->sets.size(), 1u);

    AppLogCapture log;
    methods[0]->Queue({{false, 15}});
    const int secondCaptures = methods[1]->captures;
    EXPECT_EQ(capturer->Capture({}), CaptureFailed);
    EXPECT_EQ(methods[1]->captures, secondCaptures) << "the second display is not captured";
    EXPECT_EQ(sink->sets.size(), 1u);
    EXPECT_EQ(capturer->Capture({}), None);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Warning, screen capture sinks were not called because not all "
                                                     "capturers returned a bitmap: expected 2 got 1\n"}));
    EXPECT_EQ(sink->sets.size(), 2u);
}

TEST_F(MultiScreenCapturerTest, LastCapturerErrorStillCompletesTheSetWithItsPreviousFrame)
{
    ASSERT_EQ(capturer->SetDisplays(Displays({1, 2})), None);
    capturer->Start(16, {}, {});
    ASSERT_EQ(capturer->Capture({}), None);
    methods[1]->Queue({{false, 15}});
    EXPECT_EQ(capturer->Capture({}), CaptureFailed);
    EXPECT_EQ(sink->sets, (std::vector<std::vector<std::uint32_t>>{{1, 2}, {1, 2}}));
}

TEST_F(MultiScreenCapturerTest, DisplayListsGrowAndShrinkTheCapturers)
{
    capturer->Start(16, {}, {});
    ASSERT_EQ(capturer->SetDisplays(Displays({1, 2, 3})), None);
    ASSERT_EQ(methods.size(), 3u);
    for (const auto& method : methods) {
        EXPECT_EQ(method->starts, method == methods[0] ? 2 : 1) << "started because the capturer runs";
    }
    std::vector<Util::Display> displays;
    capturer->GetDisplays(displays);
    EXPECT_EQ(displays.size(), 3u);
    capturer->Capture({});
    EXPECT_EQ(sink->sets, (std::vector<std::vector<std::uint32_t>>{{1, 2, 3}}));

    std::weak_ptr<FakeCaptureMethod> dropped = methods[2];
    ASSERT_EQ(capturer->SetDisplays(Displays({7})), None);
    EXPECT_EQ(methods[0]->stops, 2);
    EXPECT_EQ(methods[0]->resets, 2);
    EXPECT_EQ(methods[0]->lastDisplay.displayId, 7u);
    EXPECT_EQ(methods[0]->starts, 3);
    methods.resize(1);
    EXPECT_TRUE(dropped.expired()) << "surplus capturers are dropped";
    capturer->Capture({});
    EXPECT_EQ(sink->sets.back(), (std::vector<std::uint32_t>{7}));

    ASSERT_EQ(capturer->SetDisplays(Displays({7})), None);
    methods[0]->Queue({{false, 0}});
    const auto calls = sink->sets.size();
    capturer->Capture({});
    EXPECT_EQ(sink->sets.size(), calls) << "one display: no last frame kept";
}

TEST_F(MultiScreenCapturerTest, DisplayNotAcceptedIsAnsweredAndLaterDisplaysStay)
{
    ASSERT_EQ(capturer->SetDisplays(Displays({1, 2})), None);
    methods[0]->setDisplayAnswer = DisplayTimeout;
    EXPECT_EQ(capturer->SetDisplays(Displays({4, 5})), DisplayTimeout);
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[1]->lastDisplay.displayId, 2u) << "the later display is left as it was";
}

TEST(MultiScreenCapturerThread, PollingMethodsGetTheOwnThreadWhichReportsErrorsOnTheMainThread)
{
    std::vector<std::shared_ptr<FakeCaptureMethod>> methods;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void()>> mainThread;
    CapturerEnvironment environment;
    environment.screenCaptureIsAsync = true;
    environment.createMethod = [&] {
        auto method = std::make_shared<FakeCaptureMethod>();
        method->asynchronous = false;
        methods.push_back(method);
        return method;
    };
    environment.queueOnMainThread = [&](std::function<void()> task) {
        std::lock_guard<std::mutex> lock(mutex);
        mainThread.push_back(std::move(task));
        changed.notify_all();
    };
    auto capturer = MultiScreenCapturer::Create(environment);
    ASSERT_TRUE(capturer->IsAsync());
    auto sink = std::make_shared<SetRecorder>();
    capturer->AddSink(sink);
    Util::Display display;
    display.displayId = 4;
    ASSERT_EQ(capturer->SetDisplays({display}), None);
    methods[0]->Queue({{true, 0}, {true, 0}, {false, 15}});
    std::vector<CaptureError> reported;
    capturer->Start(1, {}, [&](CaptureError error) { reported.push_back(error); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !mainThread.empty(); }));
    }
    capturer->Stop();
    EXPECT_GE(methods[0]->captures, 3);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(mainThread.size(), 1u) << "one report at a time";
        mainThread[0]();
    }
    EXPECT_EQ(reported, (std::vector<CaptureError>{CaptureFailed}));
    ASSERT_GE(sink->sets.size(), 2u);
    EXPECT_EQ(sink->sets[0], (std::vector<std::uint32_t>{4}));
}

#include "TestFrames.h"
#include "XTestPattern.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"
#include "Source/Platform/Displays.h"
#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ScreenCapture;
using corvane::test::AppLogCapture;
using corvane::test::XTestPattern;
using corvane::test::XvfbDisplay;

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Pixel (x, y) of a locked bitmap's view as 0xRRGGBB.
std::uint32_t PixelAt(Graphics::IBitmap& bitmap, int x, int y)
{
    std::uint32_t stride;
    int width, height, bpp;
    Graphics::PixelFormat format;
    const std::uint8_t* first = bitmap.GetPixels(stride, width, height, format, bpp);
    const std::uint8_t* p = first + static_cast<std::size_t>(y) * stride + x * 4;
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

bool Near(std::uint32_t actual, std::uint32_t expected)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 1) {
            return false;
        }
    }
    return true;
}

// Counts the pixels of a region of the frame that differ from the colour by more than one step.
int Mismatches(Graphics::IBitmap& bitmap, int x1, int y1, int x2, int y2, std::uint32_t rgb)
{
    int wrong = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            wrong += Near(PixelAt(bitmap, x, y), rgb) ? 0 : 1;
        }
    }
    return wrong;
}

class X11Capture : public ::testing::Test {
protected:
    void StartServer(int width, int height)
    {
        ASSERT_TRUE(server.start({width, height, 24, {}})) << server.serverOutput();
        pattern = std::make_unique<XTestPattern>(server.name());
        ASSERT_TRUE(pattern->ok());
    }

    void PaintQuadrants(int width, int height)
    {
        const int w = width / 2, h = height / 2;
        pattern->paint({{0, 0, w, h, kRed}, {w, 0, w, h, kGreen}, {0, h, w, h, kBlue}, {w, h, w, h, kWhite}});
    }

    // The displays as the program lists them (from the server in DISPLAY).
    std::vector<Util::Display> Displays()
    {
        setenv("DISPLAY", server.name().c_str(), 1);
        std::vector<Util::Display> displays;
        Util::GetDisplays(displays);
        return displays;
    }

    XvfbDisplay server;
    std::unique_ptr<XTestPattern> pattern;
};

class FrameSetRecorder : public IMultiScreenCaptureSink {
public:
    void OnCaptureData(const FrameSet& frames) override
    {
        ++calls;
        sizes.clear();
        colours.clear();
        for (const auto& [display, bitmap] : frames) {
            int x, y, w, h;
            bitmap->GetRect(x, y, w, h, false);
            sizes.emplace_back(w, h);
            EXPECT_TRUE(bitmap->Lock());
            colours.push_back(PixelAt(*bitmap, w / 2, h / 2));
            bitmap->Unlock();
            names.push_back(display.name);
        }
    }
    int calls = 0;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::uint32_t> colours;
    std::vector<std::wstring> names;
};

}  // namespace

TEST_F(X11Capture, PaintedQuadrantsComeBackExactWhenDownsized)
{
    StartServer(2560, 1440);
    PaintQuadrants(2560, 1440);
    X11CaptureMethod method(nullptr, server.name());
    ASSERT_EQ(method.SetDisplay(Util::Display{}), None);
    int error = -1;
    auto frame = method.Capture(error, {}, true);
    ASSERT_EQ(error, None);
    ASSERT_TRUE(frame);
    int x, y, w, h;
    frame->GetRect(x, y, w, h, false);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 576);
    EXPECT_EQ(frame->GetPixelFormat(), Graphics::PixelFormat::BGRA);
    ASSERT_TRUE(frame->Lock());
    EXPECT_EQ(Mismatches(*frame, 0, 0, 512, 288, kRed), 0);
    EXPECT_EQ(Mismatches(*frame, 512, 0, 1024, 288, kGreen), 0);
    EXPECT_EQ(Mismatches(*frame, 0, 288, 512, 576, kBlue), 0);
    EXPECT_EQ(Mismatches(*frame, 512, 288, 1024, 576, kWhite), 0);
    frame->Unlock();

    // The same bitmap object carries every frame.
    pattern->paint({{0, 0, 2560, 1440, 0x204060}});
    auto next = method.Capture(error, {}, true);
    EXPECT_EQ(next, frame);
    ASSERT_TRUE(next->Lock());
    EXPECT_EQ(Mismatches(*next, 0, 0, 1024, 576, 0x204060), 0);
    next->Unlock();
}

TEST_F(X11Capture, FullSizeAndZoneGrabs)
{
    StartServer(2560, 1440);
    PaintQuadrants(2560, 1440);
    auto method = CreateScreenCaptureMethod(nullptr, 0, server.name());
    method->SetDisplay(Util::Display{});
    int error = -1;
    auto frame = method->Capture(error, {}, false);
    ASSERT_TRUE(frame);
    int x, y, w, h;
    frame->GetRect(x, y, w, h, false);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(2560, 1440));
    ASSERT_TRUE(frame->Lock());
    EXPECT_EQ(Mismatches(*frame, 1270, 710, 1280, 720, kRed), 0);
    EXPECT_EQ(Mismatches(*frame, 1280, 720, 1290, 730, kWhite), 0);
    frame->Unlock();

    // A zone across the quadrants' corner, in display coordinates; small enough to stay whole.
    frame = method->Capture(error, {1180, 620, 1580, 920}, true);
    ASSERT_TRUE(frame);
    frame->GetRect(x, y, w, h, false);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(400, 300));
    ASSERT_TRUE(frame->Lock());
    EXPECT_EQ(Mismatches(*frame, 0, 0, 100, 100, kRed), 0);
    EXPECT_EQ(Mismatches(*frame, 100, 100, 400, 300, kWhite), 0);
    frame->Unlock();
}

TEST_F(X11Capture, TwoMonitorsGiveOneFrameSetOfTwoFramesOfTheirSizes)
{
    StartServer(2560, 1440);
    ASSERT_TRUE(server.setMonitors({{"LEFT", 0, 0, 1600, 1440}, {"RIGHT", 1600, 0, 960, 1440}}));
    pattern->paint({{0, 0, 1600, 1440, kRed}, {1600, 0, 960, 1440, kBlue}});

    const auto displays = Displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].bounds, (Util::TRect<int>{0, 0, 1600, 1440}));
    EXPECT_EQ(displays[1].bounds, (Util::TRect<int>{1600, 0, 2560, 1440}));

    CapturerEnvironment environment;
    const std::string name = server.name();
    environment.createMethod = [name] { return CreateScreenCaptureMethod(nullptr, 0, name); };
    auto capturer = MultiScreenCapturer::Create(environment);
    auto sink = std::make_shared<FrameSetRecorder>();
    capturer->AddSink(sink);
    ASSERT_EQ(capturer->SetDisplays(displays), None);
    capturer->Start(16, {}, {});
    ASSERT_EQ(capturer->Capture({}), None);
    EXPECT_EQ(sink->calls, 1);
    EXPECT_EQ(sink->sizes, (std::vector<std::pair<int, int>>{{1024, 921}, {682, 1024}}));
    EXPECT_EQ(sink->colours, (std::vector<std::uint32_t>{kRed, kBlue}));
    ASSERT_EQ(capturer->Capture({}), None);
    EXPECT_EQ(sink->calls, 2);
    capturer->Stop();
}

TEST_F(X11Capture, VanishedMonitorIsWaitedForThenSourceLost)
{
    StartServer(1920, 1080);
    ASSERT_TRUE(server.setMonitors({{"LEFT", 0, 0, 960, 1080}, {"RIGHT", 960, 0, 960, 1080}}));
    const auto displays = Displays();
    ASSERT_EQ(displays.size(), 2u);
    X11CaptureMethod method(nullptr, server.name());
    method.SetTimings(std::chrono::milliseconds(300), std::chrono::milliseconds(0));
    method.SetDisplay(displays[1]);
    int error = -1;
    ASSERT_TRUE(method.Capture(error, {}, true));

    AppLogCapture log;
    ASSERT_TRUE(server.setMonitors({{"ONLY", 0, 0, 1920, 1080}}));
    EXPECT_EQ(method.Capture(error, {}, true), nullptr);
    EXPECT_EQ(error, None) << "the first capture after the loss starts the wait";
    const auto start = std::chrono::steady_clock::now();
    while (error == None && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        EXPECT_EQ(method.Capture(error, {}, true), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(error, SourceLost);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(log.Count("Timeout waiting for stream to restart!\n"), 1);

    // The monitor comes back: captures go on silently.
    ASSERT_TRUE(server.setMonitors({{"LEFT", 0, 0, 960, 1080}, {"RIGHT", 960, 0, 960, 1080}}));
    const auto again = Displays();
    method.SetDisplay(again[1]);
    EXPECT_TRUE(method.Capture(error, {}, true));
    EXPECT_EQ(error, None);
}

TEST_F(X11Capture, LostConnectionIsCaptureFailed)
{
    StartServer(800, 600);
    X11CaptureMethod method(nullptr, server.name());
    method.SetDisplay(Util::Display{});
    int error = -1;
    ASSERT_TRUE(method.Capture(error, {}, true));
    pattern.reset();
    server.stop();
    AppLogCapture log;
    EXPECT_EQ(method.Capture(error, {}, true), nullptr);
    EXPECT_EQ(error, CaptureFailed);
    EXPECT_EQ(method.Capture(error, {}, true), nullptr);
    EXPECT_EQ(error, CaptureFailed) << "reconnecting to a gone server fails too";
    EXPECT_GE(log.Count("X11CaptureMethod:"), 2);
}

namespace {

// Frame sets as the capture thread delivers them, with the thread they came on.
class ThreadedFrameSetRecorder : public IMultiScreenCaptureSink {
public:
    void OnCaptureData(const FrameSet& frames) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [display, bitmap] : frames) {
            int x, y, w, h;
            bitmap->GetRect(x, y, w, h, false);
            sizes.emplace_back(w, h);
            EXPECT_TRUE(bitmap->Lock());
            colours.push_back(PixelAt(*bitmap, w / 2, h / 2));
            bitmap->Unlock();
        }
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }

    bool WaitForSets(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return threads.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::uint32_t> colours;
    std::vector<std::thread::id> threads;
};

}  // namespace

TEST_F(X11Capture, AsynchronousModePollsTheGrabOnTheCaptureThreadThroughDisplayChanges)
{
    StartServer(1920, 1080);
    pattern->paint({{0, 0, 1920, 1080, kGreen}});
    const auto displays = Displays();
    ASSERT_EQ(displays.size(), 1u);
    CapturerEnvironment environment;
    const std::string name = server.name();
    environment.createMethod = [name] { return CreateScreenCaptureMethod(nullptr, 0, name); };
    EXPECT_FALSE(MultiScreenCapturer::Create(environment)->IsAsync()) << "only with ScreenCaptureIsAsync";

    environment.screenCaptureIsAsync = true;
    auto capturer = MultiScreenCapturer::Create(environment);
    ASSERT_TRUE(capturer->IsAsync());
    auto sink = std::make_shared<ThreadedFrameSetRecorder>();
    capturer->AddSink(sink);
    ASSERT_EQ(capturer->SetDisplays(displays), None);
    capturer->Start(2, {}, {});
    ASSERT_TRUE(sink->WaitForSets(3));
    // Applying the display list again resets and re-targets the grab while the thread polls it.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(sink->mutex);
            if (sink->threads.size() >= 30 || std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
                break;
            }
        }
        ASSERT_EQ(capturer->SetDisplays(displays), None);
    }
    capturer->Stop();

    std::lock_guard<std::mutex> lock(sink->mutex);
    EXPECT_GE(sink->threads.size(), 30u);
    for (std::size_t i = 0; i < sink->threads.size(); ++i) {
        EXPECT_NE(sink->threads[i], std::this_thread::get_id());
        EXPECT_EQ(sink->sizes[i], std::make_pair(1024, 576));
        EXPECT_EQ(sink->colours[i], kGreen);
    }
}

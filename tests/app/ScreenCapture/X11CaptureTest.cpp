#include "common/app/TestFrames.h"
#include "common/app/X11CaptureProbes.h"
#include "common/app/XTestPattern.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"
#include "Source/Platform/Displays.h"
#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ScreenCapture;
using corvane::test::AppLogCapture;
using corvane::test::FreshX11Frame;
using corvane::test::ThreadsNamedSettled;
using corvane::test::XTestPattern;
using corvane::test::XvfbDisplay;

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Pixel (x, y) of a locked bitmap's view as 0xRRGGBB.
std::uint32_t LockedViewPixelAt(Graphics::IBitmap& bitmap, int x, int y)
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
            wrong += Near(LockedViewPixelAt(bitmap, x, y), rgb) ? 0 : 1;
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

    // A screen of two monitors side by side, LEFT `split` pixels wide and RIGHT the rest, painted
    // in two colours; the displays as the program lists them.
    std::vector<Util::Display> TwoPaintedMonitors(int width, int height, int split, std::uint32_t left,
                                                  std::uint32_t right)
    {
        StartServer(width, height);
        EXPECT_TRUE(server.setMonitors({{"LEFT", 0, 0, split, height}, {"RIGHT", split, 0, width - split, height}}));
        pattern->paint({{0, 0, split, height, left}, {split, 0, width - split, height, right}});
        auto displays = Displays();
        EXPECT_EQ(displays.size(), 2u);
        return displays;
    }

    // A screen of one monitor painted in one colour; its displays as the program lists them.
    std::vector<Util::Display> OnePaintedScreen(int width, int height, std::uint32_t colour)
    {
        StartServer(width, height);
        pattern->paint({{0, 0, width, height, colour}});
        return Displays();
    }

    // A started capture method of the display that reads the monitor list at every grab.
    std::unique_ptr<X11CaptureMethod> StartedMethod(const Util::Display& display,
                                                    std::chrono::milliseconds restartTimeout = std::chrono::seconds(5))
    {
        auto method = std::make_unique<X11CaptureMethod>(nullptr, server.name());
        method->SetTimings(restartTimeout, std::chrono::milliseconds(0));
        method->SetDisplay(display);
        method->Start();
        return method;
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
            colours.push_back(LockedViewPixelAt(*bitmap, w / 2, h / 2));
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


namespace {

// The colour at the middle of a frame, read under its lock.
std::uint32_t MiddleColour(Graphics::IBitmap& frame)
{
    int x, y, w, h;
    frame.GetRect(x, y, w, h, true);
    EXPECT_TRUE(frame.Lock());
    const std::uint32_t colour = LockedViewPixelAt(frame, w / 2, h / 2);
    frame.Unlock();
    return colour;
}

}  // namespace

TEST_F(X11Capture, PaintedQuadrantsComeBackExactWhenDownsized)
{
    StartServer(2560, 1440);
    PaintQuadrants(2560, 1440);
    X11CaptureMethod method(nullptr, server.name());
    EXPECT_TRUE(method.IsAsynchronous());
    ASSERT_EQ(method.SetDisplay(Util::Display{}), None);
    method.Start();
    int error = -1;
    auto frame = FreshX11Frame(method, error, {}, true);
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
    auto next = FreshX11Frame(method, error, {}, true);
    EXPECT_EQ(next, frame);
    ASSERT_TRUE(next->Lock());
    EXPECT_EQ(Mismatches(*next, 0, 0, 1024, 576, 0x204060), 0);
    next->Unlock();
}

TEST_F(X11Capture, FullSizeAndZoneGrabs)
{
    StartServer(2560, 1440);
    PaintQuadrants(2560, 1440);
    auto created = CreateScreenCaptureMethod(nullptr, 0, server.name());
    auto& method = dynamic_cast<X11CaptureMethod&>(*created);
    method.SetDisplay(Util::Display{});
    method.Start();
    int error = -1;
    auto frame = FreshX11Frame(method, error, {}, false);
    ASSERT_TRUE(frame);
    int x, y, w, h;
    frame->GetRect(x, y, w, h, false);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(2560, 1440));
    ASSERT_TRUE(frame->Lock());
    EXPECT_EQ(Mismatches(*frame, 1270, 710, 1280, 720, kRed), 0);
    EXPECT_EQ(Mismatches(*frame, 1280, 720, 1290, 730, kWhite), 0);
    frame->Unlock();

    // A zone across the quadrants' corner, in display coordinates; small enough to stay whole.
    // Until a grab of the new zone is done, no frame of the old request is answered.
    frame = method.Capture(error, {1180, 620, 1580, 920}, true);
    EXPECT_EQ(frame, nullptr);
    frame = FreshX11Frame(method, error, {1180, 620, 1580, 920}, true);
    ASSERT_TRUE(frame);
    frame->GetRect(x, y, w, h, false);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(400, 300));
    ASSERT_TRUE(frame->Lock());
    EXPECT_EQ(Mismatches(*frame, 0, 0, 100, 100, kRed), 0);
    EXPECT_EQ(Mismatches(*frame, 100, 100, 400, 300, kWhite), 0);
    frame->Unlock();
}

// The grab thread works without being asked: the frames pile up unseen, a take finds the newest,
// and the frame a consumer holds is not written while it holds it.
TEST_F(X11Capture, GrabThreadKeepsTheNewestFrameAndLeavesTheHeldOneAlone)
{
    StartServer(1920, 1080);
    pattern->paint({{0, 0, 1920, 1080, kRed}});
    auto started = StartedMethod(Util::Display{});
    X11CaptureMethod& method = *started;
    int error = -1;
    auto frame = FreshX11Frame(method, error, {}, true);
    ASSERT_TRUE(frame);
    EXPECT_EQ(MiddleColour(*frame), kRed);

    // Held: the screen turns blue, the thread grabs on, the held pixels stay red.
    const auto before = method.FramesGrabbed();
    pattern->paint({{0, 0, 1920, 1080, kBlue}});
    const auto start = std::chrono::steady_clock::now();
    while (method.FramesGrabbed() < before + 6 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(method.FramesGrabbed(), before + 6) << "grabs go on while nobody takes";
    EXPECT_EQ(MiddleColour(*frame), kRed);

    // The next take: the newest grab, blue.
    auto next = method.Capture(error, {}, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(error, None);
    EXPECT_EQ(MiddleColour(*next), kBlue);
    method.Stop();
}

// Start and Stop own the thread: one per started method, none after Stop (also when the X
// server hangs in the middle of a grab) or after the method is gone.
TEST_F(X11Capture, StopJoinsTheGrabThreadEvenWhileTheServerHangs)
{
    StartServer(1920, 1080);
    ASSERT_EQ(ThreadsNamedSettled("X11Capture", 0), 0);
    {
        X11CaptureMethod method(nullptr, server.name());
        method.SetDisplay(Util::Display{});
        method.Start();
        method.Start();
        EXPECT_EQ(ThreadsNamedSettled("X11Capture", 1), 1);
        method.Stop();
        EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0), 0);
        for (int round = 0; round < 20; ++round) {
            method.Start();
            method.Stop();
        }
        EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0), 0);
        method.Start();
    }
    EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0), 0) << "the method's end stops its thread";

    X11CaptureMethod method(nullptr, server.name());
    method.SetDisplay(Util::Display{});
    method.Start();
    int error = -1;
    ASSERT_TRUE(FreshX11Frame(method, error, {}, false));
    // The server stops answering: a take does not wait for it, and Stop cuts the grab in flight.
    ASSERT_EQ(kill(server.processId(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto taken = std::chrono::steady_clock::now();
    EXPECT_TRUE(method.Capture(error, {}, false)) << "the last frame is still there";
    EXPECT_LT(std::chrono::steady_clock::now() - taken, std::chrono::milliseconds(100));
    AppLogCapture log;
    const auto stopping = std::chrono::steady_clock::now();
    method.Stop();
    const auto stopTime = std::chrono::steady_clock::now() - stopping;
    kill(server.processId(), SIGCONT);
    EXPECT_LT(stopTime, std::chrono::seconds(2));
    EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0), 0);
    EXPECT_EQ(log.Count("X11CaptureMethod: the X server does not answer; the grab is abandoned\n"), 1);
    EXPECT_EQ(method.Capture(error, {}, false) != nullptr, true);
    EXPECT_EQ(error, None) << "a stop is no capture error";

    // Started again, it connects anew.
    method.Start();
    EXPECT_TRUE(FreshX11Frame(method, error, {}, false));
    EXPECT_EQ(error, None);
}

TEST_F(X11Capture, DisplayAndMonitorChangesAreFollowedWithoutFramesOfTheOldDisplay)
{
    const auto displays = TwoPaintedMonitors(1920, 1080, 960, kRed, kBlue);
    ASSERT_FALSE(HasFailure());
    auto started = StartedMethod(displays[0]);
    X11CaptureMethod& method = *started;
    int error = -1;
    auto frame = FreshX11Frame(method, error, {}, false);
    ASSERT_TRUE(frame);
    EXPECT_EQ(MiddleColour(*frame), kRed);

    // From the choice of the other display on, only its frames are answered.
    method.SetDisplay(displays[1]);
    int blueFrames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (blueFrames < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        if (auto taken = method.Capture(error, {}, false)) {
            ASSERT_EQ(MiddleColour(*taken), kBlue);
            ++blueFrames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(blueFrames, 3);

    // The monitor list changes and the monitor (same name) comes back larger: the grab follows its
    // new rectangle. (RandR changes a monitor by taking it away and adding it again.)
    ASSERT_TRUE(server.setMonitors({{"ONLY", 0, 0, 1920, 1080}}));
    ASSERT_TRUE(server.setMonitors({{"LEFT", 0, 0, 640, 1080}, {"RIGHT", 640, 0, 1280, 1080}}));
    frame = FreshX11Frame(method, error, {}, false);
    ASSERT_TRUE(frame);
    int x, y, w, h;
    frame->GetRect(x, y, w, h, false);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1280, 1080));
    EXPECT_EQ(error, None);
}

TEST_F(X11Capture, TwoMonitorsGiveFrameSetsOfTwoFramesOfTheirSizesOnTheCapturersThread)
{
    const auto displays = TwoPaintedMonitors(2560, 1440, 1600, kRed, kBlue);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(displays[0].bounds, (Util::TRect<int>{0, 0, 1600, 1440}));
    EXPECT_EQ(displays[1].bounds, (Util::TRect<int>{1600, 0, 2560, 1440}));

    CapturerEnvironment environment;
    const std::string name = server.name();
    environment.createMethod = [name] { return CreateScreenCaptureMethod(nullptr, 0, name); };
    environment.passesOnOwnThread = true;
    auto capturer = MultiScreenCapturer::Create(environment);
    ASSERT_TRUE(capturer->IsAsync());
    auto sink = std::make_shared<ThreadedFrameSetRecorder>();
    capturer->AddSink(sink);
    ASSERT_EQ(capturer->SetDisplays(displays), None);
    capturer->Start(16, {}, {});
    EXPECT_EQ(ThreadsNamedSettled("X11Capture", 2), 2) << "one grab thread per display";
    ASSERT_TRUE(sink->WaitForSets(3));
    capturer->Stop();
    EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0), 0);

    std::lock_guard<std::mutex> lock(sink->mutex);
    for (std::size_t set = 0; set < sink->threads.size(); ++set) {
        EXPECT_NE(sink->threads[set], std::this_thread::get_id());
        EXPECT_EQ(sink->sizes[2 * set], std::make_pair(1024, 921));
        EXPECT_EQ(sink->sizes[2 * set + 1], std::make_pair(682, 1024));
        EXPECT_EQ(sink->colours[2 * set], kRed);
        EXPECT_EQ(sink->colours[2 * set + 1], kBlue);
    }
}

// Captures of the display until one answers an error (None when none did within 5 s).
int CaptureUntilAnError(X11CaptureMethod& method)
{
    int error = None;
    const auto start = std::chrono::steady_clock::now();
    while (error == None && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        method.Capture(error, {}, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return error;
}

TEST_F(X11Capture, VanishedMonitorIsReportedGoneOnceThenWaitedForWhileTheDisplayIsKept)
{
    const auto displays = TwoPaintedMonitors(1920, 1080, 960, kRed, kBlue);
    ASSERT_FALSE(HasFailure());
    auto started = StartedMethod(displays[1], std::chrono::milliseconds(300));
    X11CaptureMethod& method = *started;
    int error = -1;
    ASSERT_TRUE(FreshX11Frame(method, error, {}, true));

    AppLogCapture log;
    ASSERT_TRUE(server.setMonitors({{"ONLY", 0, 0, 1920, 1080}}));
    EXPECT_EQ(CaptureUntilAnError(method), DisplayGone);
    EXPECT_EQ(log.Count("went away"), 1);

    // The application keeps the display (it has no other): from the next capture on, the monitor
    // has the restart time to come back.
    const auto kept = std::chrono::steady_clock::now();
    EXPECT_EQ(CaptureUntilAnError(method), SourceLost);
    EXPECT_GE(std::chrono::steady_clock::now() - kept, std::chrono::milliseconds(300));
    EXPECT_EQ(log.Count("Timeout waiting for stream to restart!\n"), 1);
    EXPECT_EQ(log.Count("went away"), 1);

    // The monitor comes back: captures go on silently.
    ASSERT_TRUE(server.setMonitors({{"LEFT", 0, 0, 960, 1080}, {"RIGHT", 960, 0, 960, 1080}}));
    const auto again = Displays();
    method.SetDisplay(again[1]);
    EXPECT_TRUE(FreshX11Frame(method, error, {}, true));
    EXPECT_EQ(error, None);
}

// The screen shrinks under monitors that then lie partly or wholly past its edge: each frame keeps
// its monitor's size, with the screen where the monitor shows it and black beyond the edge.
TEST_F(X11Capture, MonitorsPastTheScreensEdgeGiveWholeFramesBlackBeyondIt)
{
    struct Probe {
        double x, y;  // across and down the frame
        std::uint32_t colour;
    };
    struct Case {
        XvfbDisplay::Monitor monitor;
        bool downsize;
        int frameWidth, frameHeight;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {{"SMALL", 1200, 500, 640, 480}, false, 640, 480, {{0.25, 0.25, kGreen}, {0.9, 0.5, 0}, {0.25, 0.95, 0}}},
        {{"LARGE", 640, 0, 1280, 1080}, true, 1024, 864, {{0.25, 0.25, kGreen}, {0.9, 0.5, 0}, {0.25, 0.9, 0}}},
        {{"BEYOND", 1700, 100, 200, 200}, false, 200, 200, {{0.5, 0.5, 0}}},
    };
    StartServer(1920, 1080);
    std::vector<XvfbDisplay::Monitor> monitors;
    for (const Case& row : cases) {
        monitors.push_back(row.monitor);
    }
    ASSERT_TRUE(server.setMonitors(monitors));
    ASSERT_TRUE(server.resizeScreen(1600, 900));
    pattern->paint({{0, 0, 1600, 900, kGreen}});
    const auto displays = Displays();
    ASSERT_EQ(displays.size(), cases.size());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        SCOPED_TRACE(row.monitor.name);
        auto method = StartedMethod(displays[i]);
        int error = -1;
        auto frame = FreshX11Frame(*method, error, {}, row.downsize);
        ASSERT_TRUE(frame);
        EXPECT_EQ(error, None);
        int x, y, w, h;
        frame->GetRect(x, y, w, h, false);
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(row.frameWidth, row.frameHeight));
        ASSERT_TRUE(frame->Lock());
        for (const Probe& probe : row.probes) {
            const std::uint32_t found =
                LockedViewPixelAt(*frame, static_cast<int>(probe.x * w), static_cast<int>(probe.y * h));
            EXPECT_TRUE(Near(found, probe.colour)) << std::hex << found << " at " << probe.x << ", " << probe.y;
        }
        frame->Unlock();
    }
}

TEST_F(X11Capture, LostConnectionIsCaptureFailedAndTheThreadKeepsTrying)
{
    StartServer(800, 600);
    auto started = StartedMethod(Util::Display{});
    X11CaptureMethod& method = *started;
    int error = -1;
    ASSERT_TRUE(FreshX11Frame(method, error, {}, true));
    pattern.reset();
    AppLogCapture log;
    server.stop();
    // Reported once per failure seen by the thread: the loss, then each attempt to reconnect.
    for (int report = 0; report < 2; ++report) {
        const auto start = std::chrono::steady_clock::now();
        error = None;
        while (error == None && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            method.Capture(error, {}, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(error, CaptureFailed) << "report " << report;
    }
    EXPECT_EQ(log.Count("X11CaptureMethod: the connection to the X server was lost\n"), 1);
    EXPECT_GE(log.Count("X11CaptureMethod: unable to connect to the X server\n"), 1);
    method.Stop();
    EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0), 0);
}

TEST_F(X11Capture, CapturePassesRunOnTheCapturersThreadThroughDisplayChanges)
{
    const auto displays = OnePaintedScreen(1920, 1080, kGreen);
    ASSERT_EQ(displays.size(), 1u);
    CapturerEnvironment environment;
    const std::string name = server.name();
    environment.createMethod = [name] { return CreateScreenCaptureMethod(nullptr, 0, name); };
    environment.screenCaptureIsAsync = true;
    EXPECT_FALSE(MultiScreenCapturer::Create(environment)->IsAsync())
        << "the grab needs no polling thread: the setting alone starts none";

    environment.passesOnOwnThread = true;
    auto capturer = MultiScreenCapturer::Create(environment);
    ASSERT_TRUE(capturer->IsAsync());
    auto sink = std::make_shared<ThreadedFrameSetRecorder>();
    capturer->AddSink(sink);
    ASSERT_EQ(capturer->SetDisplays(displays), None);
    capturer->Start(2, {}, {});
    ASSERT_TRUE(sink->WaitForSets(3));
    // Applying the display list again stops, resets, re-targets and restarts the grab; the passes
    // go on and soon deliver again.
    for (int round = 1; round <= 10; ++round) {
        std::size_t before;
        {
            std::lock_guard<std::mutex> lock(sink->mutex);
            before = sink->threads.size();
        }
        ASSERT_EQ(capturer->SetDisplays(displays), None);
        ASSERT_TRUE(sink->WaitForSets(before + 2)) << "round " << round;
    }
    capturer->Stop();
    EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0), 0);
    EXPECT_EQ(ThreadsNamedSettled("MultiScreenCapt", 0), 0);

    std::lock_guard<std::mutex> lock(sink->mutex);
    EXPECT_GE(sink->threads.size(), 23u);
    for (std::size_t i = 0; i < sink->threads.size(); ++i) {
        EXPECT_NE(sink->threads[i], std::this_thread::get_id());
        EXPECT_EQ(sink->sizes[i], std::make_pair(1024, 576));
        EXPECT_EQ(sink->colours[i], kGreen);
    }
}

TEST_F(X11Capture, PassesFollowTheNewFramesWhichFollowTheCaptureInterval)
{
    const auto displays = OnePaintedScreen(640, 360, kBlue);
    ASSERT_EQ(displays.size(), 1u);
    CapturerEnvironment environment;
    const std::string name = server.name();
    std::shared_ptr<X11CaptureMethod> method;
    environment.createMethod = [&method, name] {
        method = std::make_shared<X11CaptureMethod>(nullptr, name);
        return method;
    };
    environment.passesOnOwnThread = true;
    auto capturer = MultiScreenCapturer::Create(environment);
    ASSERT_TRUE(capturer->IsFrameDriven()) << "the grab announces its frames";
    auto sink = std::make_shared<ThreadedFrameSetRecorder>();
    capturer->AddSink(sink);
    ASSERT_EQ(capturer->SetDisplays(displays), None);

    constexpr int kIntervalMs = 100;
    const auto started = std::chrono::steady_clock::now();
    capturer->Start(kIntervalMs, {}, {});
    ASSERT_TRUE(sink->WaitForSets(8));
    capturer->Stop();
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const auto grabbed = static_cast<double>(method->FramesGrabbed());
    std::lock_guard<std::mutex> lock(sink->mutex);
    const auto sets = static_cast<double>(sink->threads.size());
    // A busy machine only makes grabs and passes later, never more frequent.
    EXPECT_LE(grabbed, elapsedMs / kIntervalMs + 2) << "one grab per capture interval, not 60 a second";
    EXPECT_LE(sets, grabbed + elapsedMs / CaptureLoop::kIdlePass.count() + 1) << "a pass per new frame";
    for (std::uint32_t colour : sink->colours) {
        EXPECT_EQ(colour, kBlue);
    }
}

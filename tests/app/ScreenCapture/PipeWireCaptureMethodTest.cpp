#include "PortalTestSupport.h"
#include "tests/common/qt/QtThreadHandOffs.h"

#include "common/app/TestFrames.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/ScreenCapture/PipeWireCaptureMethod.h"
#include "Source/ScreenCapture/ScreenCastSession.h"
#include "tests/common/dbus/FakeScreenCastPortal.h"
#include "tests/common/dbus/PrivateSessionBus.h"
#include "tests/common/pipewire/PipeWireTestServer.h"
#include "tests/common/wait/Eventually.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ScreenCapture;
using corvane::test::AppLogCapture;
using corvane::test::Eventually;
using corvane::test::FakeScreenCastPortal;
using corvane::test::PipeWireTestServer;
using corvane::test::PrivateSessionBus;
using corvane::test::TestVideoProducer;
using corvane::test::VideoProducerOptions;

namespace {

using namespace std::chrono_literals;

// 0xRRGGBB of pixel (x, y) of a bitmap's view (locked here).
std::uint32_t PixelAt(Graphics::IBitmap& bitmap, int x, int y)
{
    EXPECT_TRUE(bitmap.Lock());
    std::uint32_t stride;
    int width, height, bpp;
    Graphics::PixelFormat format;
    const std::uint8_t* p = bitmap.GetPixels(stride, width, height, format, bpp) + static_cast<std::size_t>(y) * stride + x * 4;
    const std::uint32_t rgb = (p[2] << 16) | (p[1] << 8) | p[0];
    bitmap.Unlock();
    return rgb;
}

Util::Display DisplayAt(std::uint32_t id, int x, int y, int width, int height)
{
    Util::Display display;
    display.displayId = id;
    display.width = width;
    display.height = height;
    display.localRect = {0, 0, width, height};
    display.bounds = {x, y, x + width, y + height};
    return display;
}

// The whole road on a private bus and a private PipeWire daemon: the fake portal hands out a socket
// of the daemon and the test sources' node ids as monitors.
class PipeWireCaptureMethodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestQt::kQtHandOffsInvisibleToSanitizer) {
            GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
        }
        ASSERT_TRUE(pipewire.Start()) << pipewire.ServerOutput();
        ASSERT_TRUE(bus.Start()) << bus.Output();
        portal = std::make_unique<FakeScreenCastPortal>();
        ASSERT_TRUE(portal->Start(bus.Address()));
        portal->SetRemoteSource([this] { return pipewire.ConnectFd(); });
    }

    // Two monitors side by side: a red 320 x 180 one and a green 640 x 360 one.
    void AddTwoMonitors()
    {
        VideoProducerOptions left;
        left.colour = 0xFF0000;
        first = pipewire.AddProducer(left);
        VideoProducerOptions right;
        right.name = "right";
        right.width = 640;
        right.height = 360;
        right.colour = 0x00FF00;
        second = pipewire.AddProducer(right);
        ASSERT_TRUE(first && second);
        FakeScreenCastPortal::Behaviour behaviour;
        // Listed in the other order than the displays: the positions decide.
        behaviour.streams = {{second->NodeId(), 320, 0, 640, 360}, {first->NodeId(), 0, 0, 320, 180}};
        portal->SetBehaviour(behaviour);
    }

    std::shared_ptr<ScreenCastSession> NewSession()
    {
        ScreenCastSession::Options options;
        options.busAddress = bus.Address();
        options.loadRestoreToken = [this] { return storedToken; };
        options.saveRestoreToken = [this](const std::string& token) {
            storedToken = token;
            ++tokenSaves;
        };
        return std::make_shared<ScreenCastSession>(options);
    }

    std::unique_ptr<PipeWireCaptureMethod> NewMethod(const std::shared_ptr<ScreenCastSession>& session)
    {
        auto method = std::make_unique<PipeWireCaptureMethod>(nullptr, session);
        method->SetTimeouts(2s, 300ms);
        return method;
    }

    // Captures until the frame's centre is `rgb` (null after 5 s).
    std::shared_ptr<Graphics::IBitmap> CaptureColour(PipeWireCaptureMethod& method, std::uint32_t rgb,
                                                     Util::TRect<int> zone = {}, bool downsize = true)
    {
        std::shared_ptr<Graphics::IBitmap> frame;
        const bool seen = Eventually(
            [&] {
                int error = -1;
                frame = method.Capture(error, zone, downsize);
                EXPECT_EQ(error, None);
                if (!frame) {
                    return false;
                }
                int x, y, w, h;
                frame->GetRect(x, y, w, h, false);
                return PixelAt(*frame, w / 2, h / 2) == rgb;
            },
            5s, 2ms);
        return seen ? frame : nullptr;
    }

    // Captures `zone` once into `zoned` and its size; true once the zone came out at 400 x 300.
    static bool CaptureZone(PipeWireCaptureMethod& method, Util::TRect<int> zone,
                            std::shared_ptr<Graphics::IBitmap>& zoned, int& w, int& h)
    {
        int error = -1;
        zoned = method.Capture(error, zone, true);
        if (zoned) {
            int x, y;
            zoned->GetRect(x, y, w, h, false);
        }
        return w == 400 && h == 300;
    }

    QCoreApplication& application = TestQt::EnsureCoreApplication();
    PipeWireTestServer pipewire;
    PrivateSessionBus bus;
    std::unique_ptr<FakeScreenCastPortal> portal;
    std::unique_ptr<TestVideoProducer> first;
    std::unique_ptr<TestVideoProducer> second;
    std::string storedToken;
    int tokenSaves = 0;
};

}  // namespace

// One permission for both monitors; each display gets its own monitor's frames at their size; the
// restore token is kept, and the next session offers it.
TEST_F(PipeWireCaptureMethodTest, EachDisplayCapturesItsMonitorAfterOneGrant)
{
    AddTwoMonitors();
    auto session = NewSession();
    auto left = NewMethod(session);
    auto right = NewMethod(session);
    ASSERT_EQ(left->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), None);
    ASSERT_EQ(right->SetDisplay(DisplayAt(2, 320, 0, 640, 360)), None);
    left->Start();
    right->Start();

    auto leftFrame = CaptureColour(*left, 0xFF0000);
    auto rightFrame = CaptureColour(*right, 0x00FF00);
    ASSERT_TRUE(leftFrame && rightFrame);
    int x, y, w, h;
    leftFrame->GetRect(x, y, w, h, false);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    rightFrame->GetRect(x, y, w, h, false);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(leftFrame->GetPixelFormat(), Graphics::PixelFormat::BGRA);

    // The same bitmap carries the next frame.
    first->SetColour(0x0000FF);
    EXPECT_EQ(CaptureColour(*left, 0x0000FF), leftFrame);

    EXPECT_EQ(portal->Recorded().sessionsCreated, 1);
    EXPECT_EQ(storedToken, "restore-token-1");
    EXPECT_EQ(tokenSaves, 1);

    left.reset();
    right.reset();
    session.reset();
    auto again = NewMethod(NewSession());
    ASSERT_EQ(again->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), None);
    again->Start();
    EXPECT_TRUE(CaptureColour(*again, 0x0000FF));
    EXPECT_EQ(portal->Recorded().lastSelectOptions.value("restore_token").toString().toStdString(), "restore-token-1");
}

// A zone in display coordinates is cut from the stream; a large monitor's frames keep its size
// (the analysis samples them where they are, so downsizing would only cost).
TEST_F(PipeWireCaptureMethodTest, ZonesAreCutAndFramesKeepTheMonitorsSize)
{
    VideoProducerOptions big;
    big.width = 2560;
    big.height = 1440;
    big.colour = 0x202020;
    first = pipewire.AddProducer(big);
    ASSERT_TRUE(first);
    first->SetRectangle(1000, 500, 1400, 800, 0xFFFFFF);
    FakeScreenCastPortal::Behaviour behaviour;
    behaviour.streams = {{first->NodeId(), 0, 0, 2560, 1440}};
    portal->SetBehaviour(behaviour);
    auto method = NewMethod(NewSession());
    ASSERT_EQ(method->SetDisplay(DisplayAt(7, 0, 0, 2560, 1440)), None);
    method->Start();

    auto whole = CaptureColour(*method, 0xFFFFFF);
    ASSERT_TRUE(whole);
    int x, y, w, h;
    whole->GetRect(x, y, w, h, false);
    EXPECT_EQ(w, 2560);
    EXPECT_EQ(h, 1440);
    EXPECT_EQ(PixelAt(*whole, 10, 10), 0x202020u);

    std::shared_ptr<Graphics::IBitmap> zoned;
    Eventually([&] { return CaptureZone(*method, {1000, 500, 1400, 800}, zoned, w, h); }, 5s, 2ms);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 300);
    EXPECT_EQ(PixelAt(*zoned, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(*zoned, 399, 299), 0xFFFFFFu);
}

// The user refuses the dialog: Start returns, the next capture answers 14 once with a clear
// message, later captures answer nothing without error; a later Start asks again.
TEST_F(PipeWireCaptureMethodTest, RefusalIsErrorFourteenOnce)
{
    AddTwoMonitors();
    FakeScreenCastPortal::Behaviour behaviour;
    behaviour.start = FakeScreenCastPortal::StartAnswer::Refuse;
    behaviour.startDelayMs = 30;
    portal->SetBehaviour(behaviour);
    AppLogCapture log;
    auto method = NewMethod(NewSession());
    ASSERT_EQ(method->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), None);
    method->Start();
    int error = -1;
    EXPECT_FALSE(method->Capture(error, {}, true));
    EXPECT_EQ(error, NotPermitted);
    EXPECT_EQ(log.Count("PipeWireCaptureMethod: screen capture is not permitted: the user refused to share the screen"), 1);
    EXPECT_FALSE(method->Capture(error, {}, true));
    EXPECT_EQ(error, None);
    EXPECT_TRUE(storedToken.empty());

    behaviour.start = FakeScreenCastPortal::StartAnswer::Grant;
    behaviour.streams = {{first->NodeId(), 0, 0, 320, 180}};
    portal->SetBehaviour(behaviour);
    method->Start();
    EXPECT_TRUE(CaptureColour(*method, 0xFF0000));
    EXPECT_EQ(portal->Recorded().startRequests, 2);
}

// A dialog left open: Start and the captures return within their bounds, answering no frame; the
// other display's Start does not wait a second time for the same dialog; the grant that follows
// brings frames.
TEST_F(PipeWireCaptureMethodTest, AnOpenDialogNeverHangs)
{
    AddTwoMonitors();
    FakeScreenCastPortal::Behaviour behaviour = {};
    behaviour.streams = {{first->NodeId(), 0, 0, 320, 180}, {second->NodeId(), 320, 0, 640, 360}};
    behaviour.startDelayMs = 2500;
    portal->SetBehaviour(behaviour);
    AppLogCapture log;
    auto session = NewSession();
    auto left = NewMethod(session);
    auto right = NewMethod(session);
    left->SetTimeouts(600ms, 300ms);
    right->SetTimeouts(600ms, 300ms);
    ASSERT_EQ(left->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), None);
    ASSERT_EQ(right->SetDisplay(DisplayAt(2, 320, 0, 640, 360)), None);
    auto started = std::chrono::steady_clock::now();
    left->Start();
    const auto firstWait = std::chrono::steady_clock::now() - started;
    EXPECT_GE(firstWait, 600ms);
    EXPECT_LT(firstWait, 2s);
    started = std::chrono::steady_clock::now();
    right->Start();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(log.Count("Timeout trying to start screen capture!"), 2);
    int error = -1;
    EXPECT_FALSE(left->Capture(error, {}, true));
    EXPECT_EQ(error, None);
    EXPECT_GE(log.Count("No capture buffer produced for screen 1 320x180"), 1);
    EXPECT_TRUE(CaptureColour(*left, 0xFF0000));
    EXPECT_TRUE(CaptureColour(*right, 0x00FF00));
}

// A portal that does not set up the session: choosing the display times out with 16, each time it
// is tried while the portal stays silent; no portal on the bus at all: the capture answers 15.
TEST_F(PipeWireCaptureMethodTest, SilentOrMissingPortal)
{
    FakeScreenCastPortal::Behaviour behaviour;
    behaviour.sessionAnswers = false;
    portal->SetBehaviour(behaviour);
    AppLogCapture log;
    auto method = NewMethod(NewSession());
    method->SetTimeouts(300ms, 300ms);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(method->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), DisplayTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    EXPECT_EQ(log.Count("Timeout trying to set display to capture! Screen capture not available"), 1);
    EXPECT_EQ(method->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), DisplayTimeout);

    portal.reset();
    auto lonely = NewMethod(NewSession());
    EXPECT_EQ(lonely->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), None);
    lonely->Start();
    int error = -1;
    EXPECT_FALSE(lonely->Capture(error, {}, true));
    EXPECT_EQ(error, CaptureFailed);
    EXPECT_EQ(log.Count("PipeWireCaptureMethod: screen capture failed: the desktop portal refused CreateSession"), 1);
}

// The desktop ends the cast: 17 once; unplugging a monitor: no error at first, the last frame
// meanwhile, and 18 when it does not come back.
TEST_F(PipeWireCaptureMethodTest, StoppedCastAndLostMonitor)
{
    AddTwoMonitors();
    auto session = NewSession();
    auto left = NewMethod(session);
    auto right = NewMethod(session);
    ASSERT_EQ(left->SetDisplay(DisplayAt(1, 0, 0, 320, 180)), None);
    ASSERT_EQ(right->SetDisplay(DisplayAt(2, 320, 0, 640, 360)), None);
    left->Start();
    right->Start();
    ASSERT_TRUE(CaptureColour(*left, 0xFF0000));
    ASSERT_TRUE(CaptureColour(*right, 0x00FF00));

    AppLogCapture log;
    second.reset();  // the right monitor is unplugged
    int error = -1;
    std::shared_ptr<Graphics::IBitmap> frame;
    Eventually([&] { return !(frame = right->Capture(error, {}, true)); }, 5s, 2ms);
    EXPECT_FALSE(frame);
    EXPECT_EQ(error, None);
    frame = right->Capture(error, {}, true);
    ASSERT_TRUE(frame);
    EXPECT_EQ(error, None);
    EXPECT_EQ(PixelAt(*frame, 5, 5), 0x00FF00u);
    Eventually(
        [&] {
            frame = right->Capture(error, {}, true);
            return error != None;
        },
        5s, 10ms);
    EXPECT_EQ(error, SourceLost);
    EXPECT_FALSE(frame);
    EXPECT_EQ(log.Count("Timeout waiting for stream to restart!"), 1);
    // The other display goes on.
    first->SetColour(0x123456);
    ASSERT_TRUE(CaptureColour(*left, 0x123456));

    portal->CloseSessions();
    Eventually(
        [&] {
            left->Capture(error, {}, true);
            return error != None;
        },
        5s, 2ms);
    EXPECT_EQ(error, StoppedByUser);
    left->Capture(error, {}, true);
    EXPECT_EQ(error, None);
}

// A scaled desktop: the display list gives the monitor's logical size, the stream carries twice as
// many pixels. The monitor is still found by its position, and a zone in display coordinates is
// cut at the stream's scale.
TEST_F(PipeWireCaptureMethodTest, ScaledMonitorIsFoundAndZonesFollowTheScale)
{
    VideoProducerOptions hidpi;
    hidpi.width = 1280;
    hidpi.height = 720;
    hidpi.colour = 0x000000;
    first = pipewire.AddProducer(hidpi);
    ASSERT_TRUE(first);
    first->SetRectangle(200, 100, 600, 400, 0xFFFF00);
    FakeScreenCastPortal::Behaviour behaviour;
    behaviour.streams = {{first->NodeId(), 0, 0, 640, 360}};
    portal->SetBehaviour(behaviour);
    auto method = NewMethod(NewSession());
    ASSERT_EQ(method->SetDisplay(DisplayAt(3, 0, 0, 640, 360)), None);
    method->Start();
    ASSERT_TRUE(CaptureColour(*method, 0x000000));

    std::shared_ptr<Graphics::IBitmap> zoned;
    int w = 0, h = 0;
    Eventually([&] { return CaptureZone(*method, {100, 50, 300, 200}, zoned, w, h); }, 5s, 2ms);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 300);
    EXPECT_EQ(PixelAt(*zoned, 0, 0), 0xFFFF00u);
    EXPECT_EQ(PixelAt(*zoned, 399, 299), 0xFFFF00u);
}

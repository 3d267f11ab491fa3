#include "common/app/GuiOnXvfb.h"
#include "common/app/TestFrames.h"
#include "common/app/X11CaptureProbes.h"
#include "common/app/XTestPattern.h"
#include "common/files/ScratchFolder.h"

#include "Source/Graphics/GraphicsDriver.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/OverlayView.h"
#include "Source/Graphics/PlatformOverlay.h"
#include "Source/Graphics/RectConversions.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>

using namespace Graphics;

TEST(RectConv, ConversionsTable)
{
    EXPECT_EQ(Util::RectFromCGRect(QRectF(10.7, 20.2, 100.5, 50.9)), (Util::TRect<int>{10, 20, 111, 71}));
    EXPECT_EQ(Util::RectFromCGRect(QRectF(-1.5, 0, 1, 1)), (Util::TRect<int>{-1, 0, 0, 1})) << "toward zero";
    EXPECT_EQ(Util::CGRectFromRect({10, 20, 110, 70}), QRectF(10, 20, 100, 50));
    EXPECT_EQ(Util::FlippedCGRectFromRect({0, 0, 100, 50}, QRectF(0, 0, 1920, 1080)), QRectF(0, 1030, 100, 50));
}

namespace {

class OverlayUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        if (!corvane::test::GuiOnXvfb()) {
            GTEST_SKIP() << "no Qt application on a private X server in this process";
        }
        display.bounds = {0, 0, 2560, 1440};
        display.width = 2560;
        display.height = 1440;
        overlay->Init(driver);
    }

    std::future<Util::TRect<int>> Open(unsigned minimum = 12)
    {
        auto promise = std::make_shared<ZonePromise>();
        auto future = promise->get_future();
        overlay->Show(promise, display.bounds, display, minimum, minimum, nullptr);
        Pump();
        return future;
    }

    static void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    void Mouse(QEvent::Type type, QPoint point)
    {
        OverlayView* view = overlay->Window();
        ASSERT_NE(view, nullptr);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(point), view->mapToGlobal(QPointF(point)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }

    void Drag(QPoint from, QPoint to, bool release = true)
    {
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, (from + to) / 2);
        Mouse(QEvent::MouseMove, to);
        if (release) {
            Mouse(QEvent::MouseButtonRelease, to);
        }
        Pump();
    }

    void Escape()
    {
        OverlayView* view = overlay->Window();
        ASSERT_NE(view, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        QCoreApplication::sendEvent(view, &release);
        Pump();
    }

    static bool Ready(std::future<Util::TRect<int>>& future)
    {
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    Util::Display display;
    std::shared_ptr<GraphicsDriver> driver = std::make_shared<GraphicsDriver>();
    std::shared_ptr<Overlay> overlay = std::make_shared<Overlay>();
};

}  // namespace

TEST_F(OverlayUi, LargeEnoughDragClosesWithTheSelectionSmallOneStaysOpen)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto future = Open();
    ASSERT_TRUE(overlay->IsOpen());
    EXPECT_EQ(overlay->Window()->geometry(), QRect(0, 0, 2560, 1440));
    Drag({100, 100}, {110, 300});
    EXPECT_TRUE(overlay->IsOpen()) << "10 x 200 is not wider than 12";
    EXPECT_FALSE(Ready(future));
    Drag({400, 300}, {387, 287});  // up and to the left: 13 x 13
    ASSERT_TRUE(Ready(future));
    EXPECT_FALSE(overlay->IsOpen());
    EXPECT_EQ(future.get(), (Util::TRect<int>{387, 287, 400, 300}));
}

TEST_F(OverlayUi, EscapeSettlesWithTheCurrentSelection)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto future = Open();
    Escape();
    ASSERT_TRUE(Ready(future));
    EXPECT_EQ(future.get(), (Util::TRect<int>{}));

    future = Open();
    Drag({50, 60}, {55, 300});
    Escape();
    ASSERT_TRUE(Ready(future));
    EXPECT_EQ(future.get(), (Util::TRect<int>{50, 60, 55, 300}));
}

TEST_F(OverlayUi, PressOutsideTheValidZoneIsIgnored)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto promise = std::make_shared<ZonePromise>();
    auto future = promise->get_future();
    overlay->Show(promise, {100, 100, 600, 600}, display, 12, 12, nullptr);
    Pump();
    Drag({20, 20}, {300, 300});
    EXPECT_TRUE(overlay->IsOpen());
    EXPECT_EQ(overlay->Window()->UserSelectZone(), QRectF());
    Drag({200, 200}, {300, 300});
    ASSERT_TRUE(Ready(future));
    EXPECT_EQ(future.get(), (Util::TRect<int>{200, 200, 300, 300}));
}

TEST_F(OverlayUi, DisplayChangeClosesWithTheCurrentSelection)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto future = Open();
    Drag({10, 10}, {500, 400}, false);
    driver->NotifyDisplayChanged();
    ASSERT_TRUE(Ready(future));
    EXPECT_EQ(future.get(), (Util::TRect<int>{10, 10, 500, 400}));
    EXPECT_FALSE(overlay->IsOpen());
    driver->NotifyDisplayChanged();  // nothing open: nothing happens
}

TEST_F(OverlayUi, SecondShowSettlesTheFirstRequest)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto first = Open();
    Drag({10, 10}, {20, 20}, false);
    auto second = Open();
    ASSERT_TRUE(Ready(first)) << "the first caller does not wait for ever";
    EXPECT_EQ(first.get(), (Util::TRect<int>{}));
    EXPECT_TRUE(overlay->IsOpen());
    EXPECT_FALSE(Ready(second));
    Escape();
    EXPECT_TRUE(Ready(second));
}

TEST_F(OverlayUi, ValidZoneIsMovedIntoTheDisplaysFrame)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    Util::Display right;
    right.bounds = {1920, 0, 3840, 1080};
    auto promise = std::make_shared<ZonePromise>();
    overlay->Show(promise, right.bounds, right, 12, 12, nullptr);
    ASSERT_TRUE(overlay->IsOpen());
    EXPECT_EQ(overlay->Window()->ValidSelectZone(), QRectF(0, 0, 1920, 1080));
    overlay->Close();
}

// The overlay as the user sees it during a drag, saved for a look: the snapshot of the screen,
// darkened around the selection, the selection framed with a dashed white line.
TEST_F(OverlayUi, ScreenshotDuringADrag)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    corvane::test::XTestPattern pattern(corvane::test::GuiServer()->name());
    ASSERT_TRUE(pattern.ok());
    pattern.paint({{0, 0, 1280, 720, 0xD03030}, {1280, 0, 1280, 720, 0x30A030}, {0, 720, 1280, 720, 0x3050D0},
                   {1280, 720, 1280, 720, 0xE0E0E0}});
    auto future = Open();
    Drag({800, 400}, {1800, 1100}, false);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ScreenCapture::X11CaptureMethod grab(nullptr, corvane::test::GuiServer()->name());
    grab.SetDisplay(Util::Display{});
    grab.Start();
    int error = 0;
    auto frame = corvane::test::FreshX11Frame(grab, error, {}, false);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->Lock());
    std::uint32_t stride;
    int width, height, bpp;
    PixelFormat format;
    const std::uint8_t* pixels = frame->GetPixels(stride, width, height, format, bpp);
    QImage image(pixels, width, height, static_cast<qsizetype>(stride), QImage::Format_RGB32);
    const std::string path = corvane::test::ScratchFolder::for_process() / "overlay-screenshot.png";
    EXPECT_TRUE(image.copy().save(QString::fromStdString(path), "PNG"));
    // Inside the selection the snapshot shows as it is; outside it is darkened to half.
    const auto pixel = [&](int x, int y) { return image.pixelColor(x, y); };
    EXPECT_NEAR(pixel(1500, 900).red(), 0xE0, 3) << "white quadrant inside the selection";
    EXPECT_NEAR(pixel(1000, 500).red(), 0xD0, 3) << "red quadrant inside the selection";
    EXPECT_NEAR(pixel(100, 50).red(), 0xD0 / 2, 3) << "red quadrant outside, dimmed";
    EXPECT_NEAR(pixel(2000, 1300).red(), 0xE0 / 2, 3) << "white quadrant outside, dimmed";
    frame->Unlock();
    overlay->Close();
    ASSERT_TRUE(Ready(future));
}

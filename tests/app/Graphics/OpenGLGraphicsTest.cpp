#include "common/app/GuiOnXvfb.h"
#include "common/app/TestFrames.h"

#include "Source/Graphics/OpenGLGraphics.h"
#include "Source/Graphics/OpenGLRenderTarget.h"
#include "Source/Graphics/PlatformGraphicsDriver.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

using namespace Graphics;
using corvane::test::BitmapOf;
using corvane::test::Bgra;
using corvane::test::FillRect;
using corvane::test::SolidBuffer;

namespace {

class GlRenderTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        if (!corvane::test::GuiOnXvfb()) {
            GTEST_SKIP() << "no Qt application on a private X server in this process";
        }
        graphics = std::make_shared<OpenGLGraphics>();
    }

    static std::uint32_t At(PixelBuffer& buffer, int x, int y)
    {
        return reinterpret_cast<const std::uint32_t*>(buffer.Row(y))[x] & 0xFFFFFF;
    }

    static bool Near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2)
    {
        for (int shift : {0, 8, 16}) {
            const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
            if (std::abs(a - e) > tolerance) {
                return false;
            }
        }
        return true;
    }

    std::shared_ptr<OpenGLGraphics> graphics;
};

}  // namespace

TEST_F(GlRenderTarget, DownsizedDrawingKeepsTheFirstRowFirst)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    // 2880 x 1800: red top left, green top right, blue bottom left, white bottom right.
    auto source = SolidBuffer(2880, 1800, Bgra(255, 0, 0));
    FillRect(*source, 1440, 0, 2880, 900, Bgra(0, 255, 0));
    FillRect(*source, 0, 900, 1440, 1800, Bgra(0, 0, 255));
    FillRect(*source, 1440, 900, 2880, 1800, Bgra(255, 255, 255));
    auto target = graphics->CreateRenderTarget(1024, 640);
    ASSERT_TRUE(target);
    ASSERT_TRUE(graphics->SetRenderTarget(target));
    GLint viewport[4] = {};
    QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::vector<GLint>{0, 0, 1024, 640}));
    graphics->BeginDraw();
    graphics->DrawPixelBuffer(source.get(), false);
    // A bitmap over the target finishes the drawing when it is locked.
    BitmapImage bitmap(graphics);
    bitmap.SetPixelBuffer(target->GetPixelBuffer());
    ASSERT_TRUE(bitmap.Lock());
    PixelBuffer& result = *target->GetPixelBuffer();
    EXPECT_TRUE(Near(At(result, 0, 0), 0xFF0000)) << std::hex << At(result, 0, 0);
    EXPECT_TRUE(Near(At(result, 1023, 0), 0x00FF00)) << std::hex << At(result, 1023, 0);
    EXPECT_TRUE(Near(At(result, 0, 639), 0x0000FF)) << std::hex << At(result, 0, 639);
    EXPECT_TRUE(Near(At(result, 1023, 639), 0xFFFFFF)) << std::hex << At(result, 1023, 639);
    EXPECT_TRUE(Near(At(result, 300, 200), 0xFF0000));
    EXPECT_TRUE(Near(At(result, 700, 500), 0xFFFFFF));
    bitmap.Unlock();
}

TEST_F(GlRenderTarget, DrawBitmapPlacesThePictureInTargetPixels)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    auto target = graphics->CreateRenderTarget(200, 100);
    ASSERT_TRUE(graphics->SetRenderTarget(target));
    graphics->BeginDraw();
    graphics->DrawPixelBuffer(SolidBuffer(8, 8, 0).get(), false);  // black background
    const float topLeft[2] = {50, 20};
    const float bottomRight[2] = {150, 60};
    graphics->DrawBitmap(BitmapOf(SolidBuffer(16, 16, Bgra(0, 255, 0))), topLeft, bottomRight);
    graphics->EndDraw();
    PixelBuffer& result = *target->GetPixelBuffer();
    EXPECT_TRUE(Near(At(result, 100, 40), 0x00FF00));
    EXPECT_TRUE(Near(At(result, 52, 22), 0x00FF00));
    EXPECT_TRUE(Near(At(result, 148, 58), 0x00FF00));
    EXPECT_TRUE(Near(At(result, 48, 40), 0x000000));
    EXPECT_TRUE(Near(At(result, 100, 18), 0x000000));
    EXPECT_TRUE(Near(At(result, 100, 62), 0x000000));
}

TEST_F(GlRenderTarget, DrawingNeedsBeginDrawAndEndDrawAloneDoesNothing)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    graphics->EndDraw();
    auto target = graphics->CreateRenderTarget(16, 16);
    ASSERT_TRUE(graphics->SetRenderTarget(target));
    EXPECT_THROW(graphics->DrawPixelBuffer(SolidBuffer(4, 4, 0).get(), false), std::out_of_range);
    EXPECT_EQ(graphics->GetShared(), graphics);
    EXPECT_EQ(graphics->CreateResource(), nullptr);
}

namespace {

constexpr const char* kTestMode = "1280x720_t";

// Puts the X screen back in the mode it had when made, drops the test mode, and waits until Qt
// has seen the screen's size back.
class ScreenModeRestorer {
public:
    explicit ScreenModeRestorer(const corvane::test::XvfbDisplay& server) : server(server)
    {
        std::string output;
        server.run({"xrandr", "--current"}, &output);
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line.find('*') != std::string::npos) {
                std::istringstream(line) >> mode;
                break;
            }
        }
        size = QGuiApplication::primaryScreen()->geometry().size();
    }

    ~ScreenModeRestorer()
    {
        if (!mode.empty()) {
            server.run({"xrandr", "--output", "screen", "--mode", mode});
        }
        server.run({"xrandr", "--delmode", "screen", kTestMode});
        server.run({"xrandr", "--rmmode", kTestMode});
        for (int i = 0; i < 200 && QGuiApplication::primaryScreen()->geometry().size() != size; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
        }
        EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(), size);
    }

    const std::string& OriginalMode() const { return mode; }

private:
    const corvane::test::XvfbDisplay& server;
    std::string mode;
    QSize size;
};

}  // namespace

TEST(GraphicsDriver, CallbacksRunInOrderAndAdaptersAppend)
{
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    if (!corvane::test::GuiOnXvfb()) {
        GTEST_SKIP() << "no Qt application on a private X server in this process";
    }
    auto driver = PlatformGraphicsDriver::Create(nullptr);
    std::vector<int> order;
    driver->AddDisplayChangedCallback([&] { order.push_back(1); });
    driver->AddDisplayChangedCallback({});
    driver->AddDisplayChangedCallback([&] { order.push_back(2); });
    driver->NotifyDisplayChanged();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    std::vector<Adapter> adapters;
    driver->GetAdapters(adapters);
    driver->GetAdapters(adapters);
    ASSERT_EQ(adapters.size(), 4u);
    EXPECT_EQ(adapters[0].id, 1);
    EXPECT_EQ(adapters[1].name, L"CPU and GPU");
    EXPECT_EQ(driver->GetAdapterName(12345), L"");
    EXPECT_EQ(driver->QueryName(), L"");
    EXPECT_TRUE(driver->GetGraphicsAPI());

    // A mode change of the X screen reaches the callbacks through Qt, on this thread. The screen is
    // shared by every test of the process: it gets its mode back, and Qt sees it back, at the end.
    auto* server = corvane::test::GuiServer();
    const ScreenModeRestorer restorer(*server);
    ASSERT_FALSE(restorer.OriginalMode().empty());
    ASSERT_EQ(server->run({"xrandr", "--newmode", kTestMode, "74.25", "1280", "1390", "1430", "1650", "720", "725",
                           "730", "750"}),
              0);
    ASSERT_EQ(server->run({"xrandr", "--addmode", "screen", kTestMode}), 0);
    ASSERT_EQ(server->run({"xrandr", "--output", "screen", "--mode", kTestMode}), 0);
    order.clear();
    for (int i = 0; i < 200 && order.empty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
    }
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
}

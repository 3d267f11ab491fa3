#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>

#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Executor.h"
#include "Source/UI/CaptureDebugImage.h"
#include "tests/common/qt/GuiApplication.h"

using Corvane::CaptureDebugImage;

namespace {

class SolidBitmap : public Corvane::IDebugBitmap {
public:
    SolidBitmap(int width, int height, QRgb colour) : mWidth(width), mHeight(height) {
        mPixels.assign(static_cast<size_t>(width * height), colour);
    }
    bool LockRead() override { return lockable; }
    const uint8_t* Pixels() const override { return reinterpret_cast<const uint8_t*>(mPixels.data()); }
    int RowBytes() const override { return mWidth * 4; }
    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    Graphics::PixelFormat Format() const override { return Graphics::PixelFormat::BGRA; }
    void Unlock() override {}
    bool lockable = true;

private:
    int mWidth;
    int mHeight;
    std::vector<QRgb> mPixels;
};

// A captured frame of one colour as a capture method hands it on: bytes in the given order, the
// fourth byte alpha or, in the padding formats, anything.
std::shared_ptr<Graphics::IBitmap> CapturedFrame(int width, int height, Graphics::PixelFormat format,
                                                 const std::array<std::uint8_t, 4>& bytes) {
    auto buffer = Graphics::PixelBuffer::Create(width, height, format);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = buffer->Row(y);
        for (int x = 0; x < width; ++x) {
            std::copy(bytes.begin(), bytes.end(), row + x * 4);
        }
    }
    auto bitmap = std::make_shared<Graphics::BitmapImage>(nullptr);
    bitmap->SetPixelBuffer(std::move(buffer));
    return bitmap;
}

class FixedAreas : public Corvane::ICaptureAreaSource {
public:
    void CopyAreas(std::vector<Corvane::DebugArea>& areas, std::vector<std::vector<Corvane::DebugArea>>& perDisplay) override {
        areas = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f}};
        perDisplay = {areas};
    }
};

Util::Display Display(int x, int width, int height) {
    Util::Display display;
    display.width = width;
    display.height = height;
    display.bounds = {x, 0, x + width, height};
    return display;
}

class UiCaptureDebug : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        item.setWidth(1024);
        item.setHeight(576);
        proxy = std::make_shared<CaptureDebugImage::CaptureSinkProxy>(&item, executor);
    }
    QImage Paint() {
        QImage image(1024, 576, QImage::Format_ARGB32);
        QPainter painter(&image);
        item.paint(&painter);
        return image;
    }

    std::shared_ptr<Util::Executor> executor = std::make_shared<Util::Executor>();
    CaptureDebugImage item;
    std::shared_ptr<CaptureDebugImage::CaptureSinkProxy> proxy;
};

}  // namespace

TEST_F(UiCaptureDebug, OneFullHdDisplayFillsTheItem) {
    item.Init(nullptr, proxy);
    proxy->OnCaptureData({{Display(0, 1920, 1080), std::make_shared<SolidBitmap>(1920, 1080, qRgb(0, 200, 0))}});
    const QImage image = Paint();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(1023, 575), QColor(0, 200, 0));
}

// The screen-cast portal hands frames on in the order it negotiated: BGRA, BGRx, RGBA or RGBx.
TEST_F(UiCaptureDebug, CapturedFramesShowInTheirColoursInEveryByteOrder) {
    struct Case {
        const char* name;
        Graphics::PixelFormat format;
        std::array<std::uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {"BGRA", Graphics::PixelFormat::BGRA, {10, 40, 200, 255}},
        {"BGRx", Graphics::PixelFormat::BGRA, {10, 40, 200, 0}},
        {"RGBA", Graphics::PixelFormat::RGBA, {200, 40, 10, 255}},
        {"RGBx", Graphics::PixelFormat::RGBA, {200, 40, 10, 0}},
    };
    item.Init(nullptr, proxy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Black in between, so that a frame that is not shown cannot pass on the previous one.
        proxy->OnCaptureData({{Display(0, 1920, 1080), std::make_shared<SolidBitmap>(1920, 1080, qRgb(0, 0, 0))}});
        const ScreenCapture::FrameSet frames{{Display(0, 1920, 1080), CapturedFrame(1920, 1080, c.format, c.bytes)}};
        proxy->OnCaptureData(frames);
        const QImage image = Paint();
        EXPECT_EQ(image.pixelColor(0, 0), QColor(200, 40, 10));
        EXPECT_EQ(image.pixelColor(1023, 575), QColor(200, 40, 10));
    }
}

TEST_F(UiCaptureDebug, TwoDisplaysSideBySideAreFittedAndCentred) {
    item.Init(nullptr, proxy);
    proxy->OnCaptureData({{Display(0, 1920, 1080), std::make_shared<SolidBitmap>(1920, 1080, qRgb(200, 0, 0))},
                          {Display(1920, 1920, 1080), std::make_shared<SolidBitmap>(1920, 1080, qRgb(0, 0, 200))}});
    const QImage image = Paint();
    // 3840 x 1080 in 1024 x 576: scale 0.2667, 288 pixels high, centred vertically.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(10, 288), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(1000, 288), QColor(0, 0, 200));
}

TEST_F(UiCaptureDebug, UnreadableFrameKeepsThePreviousOneAndHiddenItemCopiesNothing) {
    item.Init(nullptr, proxy);
    proxy->OnCaptureData({{Display(0, 1920, 1080), std::make_shared<SolidBitmap>(1920, 1080, qRgb(0, 200, 0))}});
    auto locked = std::make_shared<SolidBitmap>(1920, 1080, qRgb(200, 0, 0));
    locked->lockable = false;
    proxy->OnCaptureData({{Display(0, 1920, 1080), locked}});
    EXPECT_EQ(Paint().pixelColor(500, 300), QColor(0, 200, 0));

    item.setVisible(false);
    proxy->OnCaptureData({{Display(0, 1920, 1080), std::make_shared<SolidBitmap>(1920, 1080, qRgb(0, 0, 200))}});
    EXPECT_EQ(Paint().pixelColor(500, 300), QColor(0, 200, 0));
}

TEST_F(UiCaptureDebug, ClickSwitchesToTheColouredAreas) {
    item.Init(std::make_shared<FixedAreas>(), proxy);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &press);
    EXPECT_TRUE(item.GetAreaView());
    const QImage image = Paint();
    EXPECT_EQ(image.pixelColor(200, 300), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(800, 300), QColor(0, 0, 255));
    QCoreApplication::sendEvent(&item, &press);
    EXPECT_FALSE(item.GetAreaView());
}

TEST_F(UiCaptureDebug, DetachedShowsOnlyBlack) {
    proxy->OnCaptureData({{Display(0, 1920, 1080), std::make_shared<SolidBitmap>(1920, 1080, qRgb(0, 200, 0))}});
    EXPECT_EQ(Paint().pixelColor(500, 300), QColor(0, 0, 0));
}

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest/QTest>

#include "Source/UI/Quick/SoftwareGlow.h"
#include "tests/common/qt/GuiApplication.h"

#include <fstream>
#include <memory>

// The menu glow drawn by Qt Quick's software scene graph, frame after frame, as while syncing:
// each new colour shows in the next frame, and the pictures handed to the scene graph are let go
// again (one frame of the glow is 352 x 265 pixels, 373 KB).
namespace {

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

class UiSoftwarePaintedItem : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "Qt Quick's scene graph is not instrumented";
#endif
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::black);
        window->resize(352, 265);
        glow = new Corvane::SoftwareGlow(window->contentItem());
        glow->setSize(QSizeF(352, 265));
        glow->SetGlowSize(QSizeF(530, 530));
        glow->SetQuadOrigin(QPointF(89, 132));
        glow->SetThreeColours(true);
        glow->SetLeftColor(Qt::black);
        glow->SetRightColor(Qt::black);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Unknown);
    }

    // The middle colour at the centre of the glow, in the frame after it was set.
    QColor CentreAfterSetting(const QColor& middle) {
        glow->SetMiddleColor(middle);
        return window->grabWindow().pixelColor(176, 132);
    }

    std::unique_ptr<QQuickWindow> window;
    Corvane::SoftwareGlow* glow = nullptr;
};

}  // namespace

TEST_F(UiSoftwarePaintedItem, EveryNewColourShowsInTheNextFrame) {
    ASSERT_EQ(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::red)}) {
        const QColor centre = CentreAfterSetting(colour);
        EXPECT_NEAR(centre.red(), colour.red(), 8) << colour.name().toStdString();
        EXPECT_NEAR(centre.green(), colour.green(), 8) << colour.name().toStdString();
        EXPECT_NEAR(centre.blue(), colour.blue(), 8) << colour.name().toStdString();
    }
}

TEST_F(UiSoftwarePaintedItem, FramesAfterFramesKeepNoPictureBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so the process grows anyway; its leak check covers this";
#endif
    for (int frame = 0; frame < 20; ++frame) {
        CentreAfterSetting(QColor::fromHsv(frame * 7 % 360, 255, 255));
    }
    const long before = ResidentKilobytes();
    constexpr int kFrames = 300;  // about 110 MB if every frame kept its picture
    for (int frame = 0; frame < kFrames; ++frame) {
        CentreAfterSetting(QColor::fromHsv(frame * 7 % 360, 255, 255));
    }
    EXPECT_LT(ResidentKilobytes() - before, 30 * 1024) << "the process grew while drawing " << kFrames << " frames";
}

#include "Source/Tracker/AIDebugImage.h"
#include "common/app/TestFrames.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

namespace Corvane {
namespace {

QImage Paint(AIDebugImage& item) {
    QImage canvas(64, 48, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    item.paint(&painter);
    return canvas;
}

TEST(AIDebugImage, DrawsTheImageWithItsTrueColoursAndTheDetectionsOverIt) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    AIDebugImage item;
    item.setSize(QSizeF(64, 48));
    // A blue view of 48 columns inside red rows of 64: the rows are copied without what lies
    // beside the view.
    auto buffer = Graphics::PixelBuffer::Create(64, 48, Graphics::PixelFormat::BGRA);
    for (int y = 0; y < 48; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(buffer->Row(y));
        std::fill(row, row + 64, 0xffff0000u);      // red
        std::fill(row + 8, row + 56, 0xff0000ffu);  // bytes B=ff, G=00, R=00, A=ff: blue
    }
    auto bitmap = corvane::test::BitmapOf(buffer);
    bitmap->SetView({8, 0, 56, 48});
    AIResult result;
    result.inferenceMs = 4.5;
    result.preProcessMs = 0.5;
    result.inputMs = 1.25;
    result.detections = {
        AIDetection{2, 2, 20, 20, 0, "explosions", 0.9f, 0.25f, false},  // drives the effect: green
        AIDetection{30, 2, 50, 20, 3, "", 0.6f, 0.25f, true},            // unassigned: red
        AIDetection{10, 30, 40, 46, 0, "explosions", 0.1f, 0.25f, false},  // below threshold: not drawn
    };
    item.Update(bitmap, result);
    const QImage painted = Paint(item);

    EXPECT_EQ(painted.pixelColor(32, 24), QColor(0, 0, 255));  // the image, blue stays blue
    EXPECT_EQ(painted.pixelColor(47, 47), QColor(0, 0, 255));
    EXPECT_EQ(painted.pixelColor(52, 40), QColor(Qt::black));  // beside the 48-pixel image
    EXPECT_EQ(painted.pixelColor(2, 10), QColor(Qt::green));
    EXPECT_EQ(painted.pixelColor(30, 10), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(10, 38), QColor(0, 0, 255));   // the left edge of the hidden box
    EXPECT_EQ(item.property("detectedClass").toString(), "[explosions] [0.90][3] [0.60][explosions] [0.10]");
    EXPECT_EQ(item.property("accuracy").toString(), "[0.90] [0.60] [0.10] ");
    EXPECT_DOUBLE_EQ(item.property("infDuration").toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(item.property("ppDuration").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(item.property("rcDuration").toDouble(), 1.25);
}

TEST(AIDebugImage, BeforeAnyResultOnlyBlackAndEmptyTexts) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    AIDebugImage item;
    item.setSize(QSizeF(64, 48));
    const QImage painted = Paint(item);
    EXPECT_EQ(painted.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(item.property("accuracy").toString(), "");
    EXPECT_EQ(item.property("detectedClass").toString(), "");
    EXPECT_DOUBLE_EQ(item.property("infDuration").toDouble(), 0.0);
}

}  // namespace
}  // namespace Corvane

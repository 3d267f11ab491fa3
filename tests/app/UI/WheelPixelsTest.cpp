#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>

#include "Source/UI/Quick/WheelPixels.h"
#include "tests/common/qt/GuiApplication.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Corvane::WheelPixels;

// A 4 × 2 picture: each pixel a colour of its own, one of them see-through.
QImage SmallPicture() {
    QImage picture(4, 2, QImage::Format_ARGB32);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            picture.setPixelColor(column, row, QColor(column * 60, row * 200, 7));
        }
    }
    picture.setPixelColor(3, 1, QColor(180, 200, 7, 0));
    return picture;
}

class WheelPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("wheel.png");
        ASSERT_TRUE(SmallPicture().save(path));
    }

    // A reader of `source`, complete as QML leaves it.
    static std::unique_ptr<WheelPixels> Reader(const QUrl& source) {
        auto reader = std::make_unique<WheelPixels>();
        reader->classBegin();
        reader->SetSource(source);
        reader->componentComplete();
        return reader;
    }

    QTemporaryDir folder;
    QString path;
};

// The pixel at column floor(imageWidth / shownWidth × x) and row likewise, kept inside the
// picture and made opaque.
TEST_F(WheelPixelsTest, ReadsThePixelUnderAPointOfTheShownPicture) {
    const auto reader = Reader(QUrl::fromLocalFile(path));
    ASSERT_TRUE(reader->IsReady());
    EXPECT_EQ(reader->GetImageWidth(), 4);
    EXPECT_EQ(reader->GetImageHeight(), 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double x;
        double y;
        QColor expected;
    };
    for (const Case& c :
         {Case{"top left", 0, 0, QColor(0, 0, 7)}, Case{"just before column 1", 77.9, 10, QColor(0, 0, 7)},
          Case{"column 1", 78, 10, QColor(60, 0, 7)}, Case{"row 1", 200, 156, QColor(120, 200, 7)},
          Case{"see-through, made opaque", 311.9, 311.9, QColor(180, 200, 7)},
          Case{"beyond the right and bottom", 400, 900, QColor(180, 200, 7)},
          Case{"left of and above the picture", -5, -1, QColor(0, 0, 7)},
          Case{"not a number", nan, nan, QColor(0, 0, 7)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader->colourAt(c.x, c.y, 312, 312), c.expected);
    }
    EXPECT_EQ(reader->colourAt(10, 10, 0, 0), QColor(0, 0, 7)) << "nothing shown";
}

TEST_F(WheelPixelsTest, WithoutAPictureEveryPointIsBlack) {
    for (const QUrl& source : {QUrl(), QUrl::fromLocalFile(folder.filePath("missing.png"))}) {
        SCOPED_TRACE(source.toString().toStdString());
        const auto reader = Reader(source);
        EXPECT_FALSE(reader->IsReady());
        EXPECT_EQ(reader->colourAt(100, 100, 312, 312), QColor(Qt::black));
    }
}

TEST_F(WheelPixelsTest, ANewSourceIsReadOnceComplete) {
    WheelPixels reader;
    reader.classBegin();
    reader.SetSource(QUrl::fromLocalFile(path));
    EXPECT_FALSE(reader.IsReady()) << "read before the QML object is complete";
    reader.componentComplete();
    ASSERT_TRUE(reader.IsReady());
    reader.SetSource(QUrl::fromLocalFile(folder.filePath("missing.png")));
    EXPECT_FALSE(reader.IsReady());
    reader.SetSource(QUrl::fromLocalFile(path));
    EXPECT_TRUE(reader.IsReady());
}

// As the colour picker names it: relative to its QML file, from the program's resources, on the
// offscreen platform where no window is ever drawn.
TEST_F(WheelPixelsTest, ReadsTheWheelNamedRelativeToTheQmlFile) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    WheelPixels::Register();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import WheelPixels 1.0\nCorvaneWheelPixels { source: \"../Images/DailyUI/IMG_color_picker.png\" }\n",
        QUrl("qrc:/UI/Items/wheel_test.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    const auto* reader = qobject_cast<WheelPixels*>(object.get());
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->IsReady());
    EXPECT_EQ(reader->GetImageWidth(), 312);
    // The top of the wheel is blue-violet, its centre white.
    const QColor top = reader->colourAt(156, 20, 312, 312);
    EXPECT_NEAR(top.hsvHueF(), 0.75, 0.03) << top.name().toStdString();
    EXPECT_GT(top.hsvSaturationF(), 0.8) << top.name().toStdString();
    EXPECT_LT(reader->colourAt(156, 156, 312, 312).hsvSaturationF(), 0.05);
}

}  // namespace

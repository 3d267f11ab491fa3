#include "Source/UI/Quick/IconImageProvider.h"
#include "tests/common/qt/GuiApplication.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace Util {
namespace {

class IconImageProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        folder = std::filesystem::temp_directory_path() / ("corvane-icons-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Left half opaque red, right half fully transparent.
        QImage picture(64, 32, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                picture.setPixel(x, y, qRgba(255, 0, 0, 255));
            }
        }
        ASSERT_TRUE(picture.save(Path("app.png")));
        QFile text(Path("notes.png"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    QString Path(const char* name) const { return QString::fromStdString((folder / name).string()); }

    std::filesystem::path folder;
    std::unique_ptr<IconImageProvider> provider{CreateIconImageProvider()};
};

TEST_F(IconImageProviderTest, APictureKeepsItsColoursAndReportsItsSize) {
    QSize reported;
    const QImage image = provider->requestPixmap(Path("app.png"), &reported, QSize()).toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(reported, QSize(64, 32));
    EXPECT_EQ(image.pixel(5, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(50, 5)), 0);
}

TEST_F(IconImageProviderTest, TheReportedSizeIsTheChosenOneNotTheRequestedOne) {
    QSize reported;
    // Smaller than the picture: scaled down within the request, keeping the proportions.
    const QPixmap smaller = provider->requestPixmap(Path("app.png"), &reported, QSize(32, 32));
    EXPECT_EQ(reported, QSize(32, 16));
    EXPECT_EQ(smaller.size(), reported);
    // Larger: never scaled up.
    const QPixmap larger = provider->requestPixmap(Path("app.png"), &reported, QSize(256, 256));
    EXPECT_EQ(reported, QSize(64, 32));
    EXPECT_EQ(larger.size(), reported);
}

TEST_F(IconImageProviderTest, AMissingFileOrAFileThatIsNoPictureGivesAnEmptyPixmap) {
    for (const QString& path : {Path("missing.png"), Path("notes.png"), QString()}) {
        QSize reported(7, 7);
        EXPECT_TRUE(provider->requestPixmap(path, &reported, QSize(32, 32)).isNull()) << path.toStdString();
        EXPECT_EQ(reported, QSize(7, 7)) << "the reported size stays untouched";
    }
}

TEST(IconImageProviderBase, TheBaseProviderShowsNothing) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    IconImageProvider base;
    QSize reported(3, 3);
    EXPECT_TRUE(base.requestPixmap("/usr/share/pixmaps/debian-logo.png", &reported, QSize()).isNull());
    EXPECT_EQ(base.imageType(), QQuickImageProvider::Pixmap);
}

}  // namespace
}  // namespace Util

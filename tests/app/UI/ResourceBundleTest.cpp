#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QtTest/QTest>

#include "Source/UI/SceneCardData.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

class UiResources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestQt::EnsureGuiApplication()); }
};

}  // namespace

// The files that the program's code and its root windows open by path.
TEST_F(UiResources, EveryPathTheCodeNamesIsCompiledIn) {
    const char* paths[] = {
        ":/UI/Images/Tarvo_TrayIcon.png", ":/UI/Images/Tarvo_TrayIcon_Mac.png",
        ":/UI/Images/Tarvo_TrayIcon_Warning.png", ":/UI/Images/Tarvo_TrayIcon_Error.png",
        ":/UI/Images/Tarvo_TrayIcon_Windows.png", ":/UI/Images/DailyUI/IMG_color_picker@2x.png",
        ":/UI/Images/DailyUI/IMG_droplet.png", ":/UI/Images/DailyUI/ICO_speaker.png", ":/UI/Images/DailyUI/ICO_micro.png",
        ":/UI/Images/DailyUI/scenes_icons/IMG_lastState.png", ":/appwhitelist.json", ":/filterlist.txt",
        ":/AIModels/mapping.json", ":/UI/Fonts/Fonts.qml", ":/UI/Fonts/qmldir",
        ":/Shaders/GaussianBlur.vert.qsb", ":/Shaders/GaussianBlur.frag.qsb", ":/Shaders/GaussianBlurDS.vert.qsb",
        ":/Shaders/GaussianBlurDS.frag.qsb", ":/Shaders/GaussianBlurDSFallback.vert.qsb",
        ":/Shaders/GaussianBlurDSFallbackR15S17.frag.qsb", ":/Shaders/GaussianBlurDSFallbackR20S17.frag.qsb",
        ":/Shaders/OpacityMask.frag.qsb", ":/Shaders/BlendMultiply.frag.qsb"};
    for (const char* path : paths) {
        EXPECT_TRUE(QFile::exists(path)) << path;
    }
    for (const char* code : {"cs", "da", "de", "en", "es", "fi", "fr", "it", "ja", "ko", "nb", "nl", "pl", "pt", "ru",
                             "sv", "tr", "zh_CN", "zh_TW"}) {
        EXPECT_TRUE(QFile::exists(QString(":/translations/Locales/tarvo_%1.qm").arg(code))) << code;
    }
}

// The tray icons and the scene pictures that the program's code builds paths to are pictures.
TEST_F(UiResources, PicturesTheCodeLoadsDecode) {
    for (const char* path : {":/UI/Images/Tarvo_TrayIcon.png", ":/UI/Images/Tarvo_TrayIcon_Mac.png",
                             ":/UI/Images/Tarvo_TrayIcon_Warning.png", ":/UI/Images/Tarvo_TrayIcon_Error.png",
                             ":/UI/Images/DailyUI/scenes_icons/IMG_daylightIcon.png",
                             ":/UI/Images/DailyUI/scenes_icons/IMG_daylightBack.png",
                             ":/UI/Images/DailyUI/scenes_icons/IMG_sunsetBay.png",
                             ":/UI/Images/DailyUI/IMG_sunset_bay_bg.jpg"}) {
        EXPECT_FALSE(QImage(path).isNull()) << path;
    }
}

// The scene card controller reads colours off the wheel: white at the centre, full hues at the rim
// (red to the right, the hue turning as the angle grows), nothing outside the disc.
TEST_F(UiResources, ColourPickerPictureIsAColourWheel) {
    const QImage wheel(":/UI/Images/DailyUI/IMG_color_picker@2x.png");
    ASSERT_EQ(wheel.size(), QSize(624, 624));
    const double centre = (wheel.width() - 1) / 2.0;
    const QColor middle = wheel.pixelColor(311, 311);
    EXPECT_GT(middle.lightnessF(), 0.95);
    EXPECT_EQ(wheel.pixelColor(0, 0).alpha(), 0);
    struct Sample {
        double degrees;
        int hue;
    };
    for (const Sample& sample : {Sample{0, 0}, Sample{90, 90}, Sample{120, 120}, Sample{240, 240}, Sample{300, 300}}) {
        const double radians = sample.degrees * M_PI / 180.0;
        const int x = static_cast<int>(std::lround(centre + std::cos(radians) * 300));
        const int y = static_cast<int>(std::lround(centre + std::sin(radians) * 300));
        const QColor rim = wheel.pixelColor(x, y);
        SCOPED_TRACE(sample.degrees);
        EXPECT_EQ(rim.alpha(), 255);
        EXPECT_GT(rim.hsvSaturationF(), 0.9);
        const int difference = std::abs(rim.hsvHue() - sample.hue);
        EXPECT_LE(std::min(difference, 360 - difference), 3);
    }
}

// A picture named by its plain file name is drawn from its twice-as-large twin on a
// high-density screen: Qt's image loading looks for the "@2x" file beside the one named.
TEST_F(UiResources, PlainNameGivesTheTwinOnHighDensityScreens) {
    for (const char* path : {":/UI/Images/DailyUI/ICO_info.png", ":/UI/Images/Tarvo_TrayIcon.png",
                             ":/UI/Images/Settings/ICO_generalPreferences.png"}) {
        SCOPED_TRACE(path);
        qreal sourceRatio = 0;
        const QString twin = qt_findAtNxFile(path, 2.0, &sourceRatio);
        EXPECT_EQ(twin, QString(path).replace(".png", "@2x.png"));
        EXPECT_EQ(sourceRatio, 2.0);
        EXPECT_EQ(QImage(twin).size(), QImage(path).size() * 2);
        EXPECT_EQ(qt_findAtNxFile(path, 1.0), path);
    }
}

// Each weight is a family of its own, so that rich text can pick the bold one by name. The fonts
// stay registered: removing one registration of a file takes its family from every other
// registration of the same file too, among them the QML font loader's, which it keeps for the
// life of the process.
TEST_F(UiResources, FontWeightsAreFamiliesOfTheirOwn) {
    struct Font {
        const char* path;
        const char* family;
    };
    for (const Font& font : {Font{":/UI/Fonts/CorvaneSans-Light.ttf", "Corvane Sans Light"},
                             Font{":/UI/Fonts/CorvaneSans-Regular.ttf", "Corvane Sans"},
                             Font{":/UI/Fonts/CorvaneSans-Bold.ttf", "Corvane Sans Bold"}}) {
        const int id = QFontDatabase::addApplicationFont(font.path);
        ASSERT_NE(id, -1) << font.path;
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{font.family});
    }
}

TEST_F(UiResources, AiClassMappingNamesExplosions) {
    QFile file(":/AIModels/mapping.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject mapping = QJsonDocument::fromJson(file.readAll()).object()["Mapping"].toObject();
    EXPECT_EQ(mapping["0"].toObject()["Name"].toString(), "explosions");
    EXPECT_DOUBLE_EQ(mapping["0"].toObject()["Threshold"].toDouble(), 0.25);
}

// The font singleton loads the three weights from the resources, and for the languages that the
// family does not cover names the system family instead, without loading a file.
TEST_F(UiResources, FontSingletonFollowsTheApplicationLanguage) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a singleton lives per engine, so each language needs an engine of its own, and "
                    "engine start-up runs Qt's loader thread, which the thread sanitizer cannot see into";
#endif
    struct Case {
        const char* language;
        const char* bold;
        const char* light;
        bool loadsFiles;
    };
    for (const Case& expected : {Case{"de", "Corvane Sans Bold", "Corvane Sans Light", true},
                                 Case{"ja", "MS Gothic", "MS Gothic", false},
                                 Case{"zh_TW", "Microsoft JhengHei", "Microsoft JhengHei", false}}) {
        SCOPED_TRACE(expected.language);
        QQmlEngine engine;
        QQmlPropertyMap tarvo;
        tarvo.insert("appLang", expected.language);
        engine.rootContext()->setContextProperty("tarvo", &tarvo);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport \"Fonts\"\nQtObject {\n"
                          "  property string bold: Fonts.fontBold.zvname\n"
                          "  property string light: Fonts.fontLight.zvname\n"
                          "  property string regularSource: Fonts.fontRegular.source\n"
                          "  property int boldStatus: Fonts.fontBold.status\n"
                          "  property string boldName: Fonts.fontBold.name\n}\n",
                          QUrl("qrc:/UI/font_test.qml"));
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        EXPECT_EQ(object->property("bold").toString(), expected.bold);
        EXPECT_EQ(object->property("light").toString(), expected.light);
        EXPECT_EQ(!object->property("regularSource").toString().isEmpty(), expected.loadsFiles);
        if (expected.loadsFiles) {
            EXPECT_TRUE(TestQt::RunEventsUntil([&] { return object->property("boldStatus").toInt() == 1; }));  // Ready
            EXPECT_EQ(object->property("boldName").toString(), expected.bold);
        }
    }
}

namespace {

// A picture path as a screen names it, relative to the QML file that names it.
QString ResolveFrom(const QString& qmlFolder, const QString& relative) {
    return QDir::cleanPath(qmlFolder + "/" + relative);
}

}  // namespace

// The scene cards name their pictures relative to the components that show them: icons and card
// backs from UI/Items, the window backgrounds from UI.
TEST_F(UiResources, EveryBuiltInScenePictureExists) {
    std::vector<Corvane::SceneCardData> scenes = Corvane::BuiltInScenes();
    const auto& special = Corvane::SpecialScenes();
    scenes.insert(scenes.end(), special.begin(), special.end());
    for (const Corvane::SceneCardData& scene : scenes) {
        SCOPED_TRACE(scene.label.toStdString());
        for (const QString& path : {scene.imageSrc, scene.backgroundImageSrc}) {
            if (!path.isEmpty()) {
                EXPECT_TRUE(QFile::exists(ResolveFrom(":/UI/Items", path))) << path.toStdString();
            }
        }
        if (!scene.appBackgroundSrc.isEmpty()) {
            EXPECT_TRUE(QFile::exists(ResolveFrom(":/UI", scene.appBackgroundSrc)))
                << scene.appBackgroundSrc.toStdString();
        }
    }
}

// Every picture that a compiled-in screen names by a literal path exists: relative to the screen,
// or relative to the UI folder for the paths a component is given to compose ("../" + path).
TEST_F(UiResources, EveryPictureAScreenNamesExists) {
    static const QRegularExpression picture(R"re(["']((?:\.\./)?Images/[A-Za-z0-9_/@.-]+\.(?:png|jpg))["'])re");
    for (QDirIterator it(":/UI", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString content = QString::fromUtf8(file.readAll());
        const QString folder = QFileInfo(path).path();
        for (auto match = picture.globalMatch(content); match.hasNext();) {
            const QString named = match.next().captured(1);
            EXPECT_TRUE(QFile::exists(ResolveFrom(folder, named)) || QFile::exists(ResolveFrom(":/UI", named)))
                << path.toStdString() << ": " << named.toStdString();
        }
    }
}

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include "tests/common/app/GuiOnXvfb.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <memory>

// The compiled effect shaders, drawn by Qt Quick on Mesa's OpenGL under a private Xvfb (the
// software scene graph would not run shader effects at all).
namespace {

class UiEffectShaders : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "Mesa's render threads are not instrumented";
#endif
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        if (!corvane::test::GuiOnXvfb()) {
            GTEST_SKIP() << "no X server for the OpenGL scene graph";
        }
    }

    // Shows the QML item (64 x 64) in a black window and returns what it drew.
    QImage Render(const QByteArray& qml) {
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\n" + qml, QUrl("qrc:/UI/effect_test.qml"));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return {};
        }
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::black);
        window->resize(64, 64);
        root->setParentItem(window->contentItem());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            ADD_FAILURE() << "window not exposed";
            return {};
        }
        QQuickItem* effect = root->findChild<QQuickItem*>("effect");
        if (effect == nullptr || effect->property("status").toInt() != 0) {  // ShaderEffect.Compiled
            ADD_FAILURE() << "shader effect did not compile: " << (effect ? effect->property("log").toString().toStdString() : "");
        }
        return window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

// How far two colour channels (0-255) may differ after 8-bit render targets.
constexpr int kTolerance = 3;

void ExpectColour(const QImage& image, int x, int y, QColor expected) {
    const QColor actual = image.pixelColor(x, y);
    EXPECT_NEAR(actual.red(), expected.red(), kTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.green(), expected.green(), kTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.blue(), expected.blue(), kTolerance) << "at " << x << "," << y;
}

}  // namespace

TEST_F(UiEffectShaders, OpacityMaskKeepsTheSourceWhereTheMaskIsOpaque) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    const QImage image = Render(R"(
Item {
    width: 64; height: 64
    Rectangle { id: source; width: 64; height: 64; color: "#ff8000"; layer.enabled: true; visible: false }
    Item {
        id: mask; width: 64; height: 64; layer.enabled: true; visible: false
        Rectangle { width: 32; height: 64; color: "white" }
        Rectangle { x: 32; width: 32; height: 64; color: "#80ffffff" }
    }
    ShaderEffect {
        objectName: "effect"; anchors.fill: parent
        property var source: source; property var maskSource: mask
        fragmentShader: "qrc:/Shaders/OpacityMask.frag.qsb"
    }
})");
    ASSERT_FALSE(image.isNull());
    ExpectColour(image, 10, 32, QColor(255, 128, 0));
    ExpectColour(image, 50, 32, QColor(128, 64, 0));  // half the mask, half the colour over black
}

TEST_F(UiEffectShaders, BlendMultiplyMultipliesWhereTheForegroundIsOpaque) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    const QImage image = Render(R"(
Item {
    width: 64; height: 64
    Rectangle { id: base; width: 64; height: 64; color: "#c0c0c0"; layer.enabled: true; visible: false }
    Item {
        id: foreground; width: 64; height: 64; layer.enabled: true; visible: false
        Rectangle { width: 32; height: 64; color: "#ff8000" }
    }
    ShaderEffect {
        objectName: "effect"; anchors.fill: parent
        property var source: base; property var foregroundSource: foreground
        fragmentShader: "qrc:/Shaders/BlendMultiply.frag.qsb"
    }
})");
    ASSERT_FALSE(image.isNull());
    ExpectColour(image, 10, 32, QColor(192, 96, 0));   // grey x orange
    ExpectColour(image, 50, 32, QColor(192, 192, 192));  // no foreground: the source unchanged
}

// One horizontal pass of the radius-50 blur spreads a one-pixel white line over its
// neighbours, keeps the light it had, and leaves rows far away from it dark.
TEST_F(UiEffectShaders, GaussianBlurSpreadsALineWithoutLosingLight) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    const QImage image = Render(R"(
Item {
    width: 64; height: 64
    Item {
        id: source; width: 64; height: 64; layer.enabled: true; visible: false
        Rectangle { anchors.fill: parent; color: "black" }
        Rectangle { x: 32; width: 1; height: 64; color: "white" }
    }
    ShaderEffect {
        objectName: "effect"; anchors.fill: parent
        property var source: source
        property point pixelStep: Qt.point(0.25 / 64, 0)
        vertexShader: "qrc:/Shaders/GaussianBlur.vert.qsb"
        fragmentShader: "qrc:/Shaders/GaussianBlur.frag.qsb"
    }
})");
    ASSERT_FALSE(image.isNull());
    int sum = 0;
    for (int x = 0; x < 64; ++x) {
        sum += qRed(image.pixel(x, 32));
    }
    const int centre = qRed(image.pixel(32, 32));
    EXPECT_LT(centre, 200);                       // the line is no longer a sharp white
    EXPECT_GT(qRed(image.pixel(36, 32)), 0);      // its light reaches the neighbours
    EXPECT_NEAR(sum, 255, 40);                    // and adds up to what it was
    EXPECT_EQ(qRed(image.pixel(2, 32)), 0);       // far away stays dark
}

// The shadow pass paints in its colour where the source is covered, fades at the edge and is
// clear far from it.
TEST_F(UiEffectShaders, ShadowBlurPaintsTheCoverageInItsColour) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    for (const char* fragment : {"GaussianBlurDS.frag.qsb", "GaussianBlurDSFallbackR15S17.frag.qsb",
                                 "GaussianBlurDSFallbackR20S17.frag.qsb"}) {
        SCOPED_TRACE(fragment);
        const QImage image = Render(QByteArray(R"(
Item {
    width: 64; height: 64
    Item {
        id: source; width: 64; height: 64; layer.enabled: true; visible: false
        Rectangle { x: 16; width: 32; height: 64; color: "white" }
    }
    ShaderEffect {
        objectName: "effect"; anchors.fill: parent
        property var source: source
        property point pixelStep: Qt.point(1 / 64, 0)
        property color color: "#00ff00"
        property real thickness: 1
        vertexShader: "qrc:/Shaders/GaussianBlurDS.vert.qsb"
        fragmentShader: "qrc:/Shaders/)") + fragment + R"("
    }
})");
        ASSERT_FALSE(image.isNull());
        ExpectColour(image, 32, 32, QColor(0, 255, 0));
        const int edge = qGreen(image.pixel(15, 32));
        EXPECT_GT(edge, 20);
        EXPECT_LT(edge, 235);
        ExpectColour(image, 2, 32, QColor(0, 0, 0));
    }
}

#include "Source/UI/AppUtil.h"
#include "Source/UI/Quick/CustomQuickWindow.h"
#include "tests/common/display/XvfbDisplay.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace Corvane {
namespace {

using corvane::test::XvfbDisplay;

// One X server with four monitors of the heights the size rules tell apart, and the process's
// application on it. Made by the first test of the process (each of these tests runs in a process of
// its own); null when another kind of application exists already.
QApplication* ApplicationOnFourMonitors() {
    static XvfbDisplay* server = nullptr;
    static QApplication* application = nullptr;
    if (application != nullptr || QCoreApplication::instance() != nullptr) {
        return application;
    }
    server = new XvfbDisplay();
    if (!server->start({7680, 2160, 24, {}}) ||
        !server->setMonitors({{"TALL", 0, 0, 1920, 1600},
                              {"UHD", 1920, 0, 3840, 2160},
                              {"SMALL", 5760, 0, 1280, 720},
                              {"HD", 7040, 0, 640, 1080}})) {
        return nullptr;
    }
    setenv("DISPLAY", server->name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Rendering on the GUI thread, as the program does on small machines: these tests are about
    // geometry, and Qt's render thread hands its own allocations over unseen by the race checker.
    setenv("QSG_RENDER_LOOP", "basic", 1);
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
    std::atexit([] { delete server; });
    return application;
}

// The QML side of the window's contract, recording what the window asks of it.
const char* kWindowQml = R"(
import QtQuick 2.15
import CustomQuickWindow 1.0
CorvaneWindow {
    property bool resizeLock: false
    property int width_base: 472
    property int height_default: 720
    property int minimumWidth_base: 400
    property int minimumHeight_default: 600
    property int maximumWidth_base: 900
    property int maximumHeight_default: 1300
    property var calls: []
    function resizeAndRescale(w, h) { calls.push("resize " + w + "x" + h) }
    function maximizeWindow(move) { calls.push("maximize " + move) }
}
)";

class CustomQuickWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        if (ApplicationOnFourMonitors() == nullptr) {
            GTEST_SKIP() << "needs its own process with an X server";
        }
        CustomQuickWindow::Register();
        engine = std::make_unique<QQmlEngine>();
    }

    // A window of the QML above on the named monitor, initialised but not shown.
    CustomQuickWindow* MakeWindow(const QString& monitor, float scale = 1.0f, int x = CustomQuickWindow::kCentred,
                                  int y = CustomQuickWindow::kCentred) {
        QQmlComponent component(engine.get());
        component.setData(kWindowQml, QUrl());
        auto* window = qobject_cast<CustomQuickWindow*>(component.create());
        EXPECT_NE(window, nullptr) << component.errorString().toStdString();
        if (window == nullptr) {
            return nullptr;
        }
        windows.emplace_back(window);
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == monitor) {
                // X places a new window by its position: inside the monitor keeps it there.
                window->setScreen(screen);
                window->setPosition(screen->geometry().topLeft() + QPoint(10, 10));
            }
        }
        EXPECT_EQ(window->screen()->name(), monitor);
        window->Init(scale, x, y);
        return window;
    }

    static QStringList Calls(QObject* window) { return window->property("calls").toStringList(); }

    void ShowAndWait(CustomQuickWindow* window) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    std::unique_ptr<QQmlEngine> engine;
    std::vector<std::unique_ptr<CustomQuickWindow>> windows;
};

TEST_F(CustomQuickWindowTest, TheFirstSizeSuitsTheScreenHeight) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    struct Case {
        const char* monitor;
        QSize size;
    };
    const Case cases[] = {
        {"TALL", {627, 957}},    // 1600 px: the base size times 1.33
        {"UHD", {900, 1300}},    // 2160 px: the QML maximum
        {"SMALL", {400, 600}},   // 720 px: the QML minimum
        {"HD", {472, 720}},      // 1080 px: the base size
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.monitor);
        CustomQuickWindow* window = MakeWindow(testCase.monitor);
        ASSERT_NE(window, nullptr);
        ShowAndWait(window);
        EXPECT_EQ(window->size(), testCase.size);
        EXPECT_TRUE(Calls(window).contains(QString("resize %1x%2").arg(testCase.size.width()).arg(testCase.size.height())))
            << Calls(window).join(", ").toStdString();
    }
}

TEST_F(CustomQuickWindowTest, ACentredWindowIsCentredAndItsNextResizeRestoresItsSize) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("TALL");
    ASSERT_NE(window, nullptr);
    QSignalSpy resetChanges(window, &CustomQuickWindow::ResetNextResizeChanged);
    window->show();
    // Set by the first show; the window system's first resize then takes the chosen size back.
    EXPECT_TRUE(window->GetResetNextResize());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect available = window->screen()->availableGeometry();
    EXPECT_EQ(window->position(), QPoint(available.left() + available.width() / 2 - 627 / 2,
                                         available.top() + available.height() / 2 - 957 / 2));
    EXPECT_EQ(window->GetLastWindowGeom(), QRect(window->position(), QSize(627, 957)));
    EXPECT_GE(resetChanges.count(), 1);

    window->SetResetNextResize(true);
    window->setProperty("calls", QVariantList());
    window->resize(300, 300);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !Calls(window).isEmpty(); }));
    EXPECT_EQ(Calls(window), QStringList{"resize 627x957"});
    EXPECT_FALSE(window->GetResetNextResize());
    window->resize(500, 800);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return Calls(window).size() == 2; }));
    EXPECT_EQ(Calls(window), (QStringList{"resize 627x957", "resize 500x800"}));
}

TEST_F(CustomQuickWindowTest, AStoredPositionAndScaleAreAppliedAtTheFirstShow) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("HD", 1.5f, 7100, 40);
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    EXPECT_EQ(window->size(), QSize(708, 1080));
    EXPECT_TRUE(Calls(window).contains("resize 708x1080")) << Calls(window).join(", ").toStdString();
    EXPECT_EQ(window->GetLastWindowGeom().topLeft(), QPoint(7100, 40));
    EXPECT_FALSE(window->GetResetNextResize()) << "only a centred window restores its size";
}

TEST_F(CustomQuickWindowTest, WhileResizeLockIsOnResizingNeverCallsTheQml) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("TALL");
    ASSERT_NE(window, nullptr);
    window->setProperty("resizeLock", true);
    ShowAndWait(window);
    window->resize(500, 500);
    window->resize(510, 520);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return window->size() == QSize(510, 520); }));
    EXPECT_TRUE(Calls(window).isEmpty()) << Calls(window).join(", ").toStdString();
}

TEST_F(CustomQuickWindowTest, AReleaseEndsAStartedMoveOnceAndOnlyThen) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("TALL");
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    QSignalSpy starts(window, &CustomQuickWindow::StartMoveWindow);
    QSignalSpy stops(window, &CustomQuickWindow::StopMoveWindow);

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(stops.count(), 0) << "no move was started";

    window->onStartMoveWindow();
    EXPECT_EQ(starts.count(), 1);
    EXPECT_TRUE(window->IsMoving());
    window->setPosition(300, 200);
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(window->IsMoving());
    EXPECT_EQ(window->GetLastWindowGeom().topLeft(), window->position());
    EXPECT_EQ(window->GetLastWindowGeom().size(), QSize(627, 957));
}

TEST_F(CustomQuickWindowTest, MouseMovesReportTheGlobalCursorPosition) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("TALL");
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    QSignalSpy xChanges(window, &CustomQuickWindow::XCursorChanged);
    QTest::mouseMove(window, QPoint(25, 40));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return xChanges.count() > 0; }));
    EXPECT_EQ(QPoint(window->GetXCursor(), window->GetYCursor()), window->mapToGlobal(QPoint(25, 40)));
}

TEST_F(CustomQuickWindowTest, TheQmlSetsTheGeometryAndTheContentScale) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("TALL");
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    QSignalSpy lastGeometryChanges(window, &CustomQuickWindow::LastWindowGeomChanged);
    window->setProperty("calls", QVariantList());
    QMetaObject::invokeMethod(window, "setWindowGeometry", Q_ARG(int, 100), Q_ARG(int, 120), Q_ARG(int, 700),
                              Q_ARG(int, 1000), Q_ARG(float, 1.25f), Q_ARG(int, 560), Q_ARG(int, 800));
    EXPECT_EQ(window->geometry(), QRect(100, 120, 700, 1000));
    EXPECT_FLOAT_EQ(static_cast<float>(window->contentItem()->scale()), 1.25f);
    EXPECT_EQ(window->GetLastWindowGeom(), QRect(100, 120, 700, 1000));
    EXPECT_EQ(lastGeometryChanges.count(), 0);
    EXPECT_FLOAT_EQ(window->GetOSScale(), 1.0f);
    EXPECT_FLOAT_EQ(window->property("devicePixelRatio").toFloat(), 1.0f);
}

TEST_F(CustomQuickWindowTest, ResettingTheAppScaleAppliesTheGeometryAgainWhereTheWindowIs) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("HD", 1.2f, 7050, 10);
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    window->setPosition(7060, 30);
    window->resize(300, 300);
    window->setProperty("calls", QVariantList());
    emit AppUtil::Instance().AppScaleReseted(1.0f);
    EXPECT_EQ(window->size(), QSize(566, 864));
    EXPECT_EQ(window->position(), QPoint(7060, 30));
    EXPECT_TRUE(Calls(window).contains("resize 566x864")) << Calls(window).join(", ").toStdString();
}

TEST_F(CustomQuickWindowTest, MovingToAnotherScreenRecordsTheOffsetAndRestoresAMaximisedWindow) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("TALL");
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    window->showMaximized();
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return window->GetWindowVisibility() == QWindow::Maximized; }));
    QSignalSpy scaleChanges(window, &CustomQuickWindow::OSScaleChanged);
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == "UHD") {
            window->setScreen(screen);
        }
    }
    EXPECT_EQ(window->GetScreenDiffPos(), QPoint(1920, 0));
    EXPECT_EQ(window->GetScreenGeom(), QRect(1920, 0, 3840, 2160));
    EXPECT_EQ(scaleChanges.count(), 0) << "same logical DPI";
    // Restored to normal a moment later, so that it takes the new screen's size.
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return window->GetWindowVisibility() == QWindow::Windowed; }));
}

TEST_F(CustomQuickWindowTest, AStoredPositionIsVisibleOnlyInsideTheScreens) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    CustomQuickWindow* window = MakeWindow("TALL");
    ASSERT_NE(window, nullptr);
    window->resize(400, 600);
    EXPECT_TRUE(IsWindowPositionVisible(window, 0, 0, 1.0f));
    EXPECT_TRUE(IsWindowPositionVisible(window, 7680 - 400, 2160 - 600, 1.0f));
    EXPECT_FALSE(IsWindowPositionVisible(window, 7680 - 399, 0, 1.0f));
    EXPECT_FALSE(IsWindowPositionVisible(window, 0, 2160 - 600, 1.5f));
    EXPECT_FALSE(IsWindowPositionVisible(window, -1, 10, 1.0f));
    EXPECT_FALSE(IsWindowPositionVisible(nullptr, 0, 0, 1.0f));
}

}  // namespace
}  // namespace Corvane

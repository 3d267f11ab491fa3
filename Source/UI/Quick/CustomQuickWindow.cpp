#include "Source/UI/Quick/CustomQuickWindow.h"

#include "Source/UI/AppUtil.h"

#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace Corvane {

namespace {

// Calls a function of the window's QML file when the file declares it.
void CallQml(QObject* window, const char* name, std::initializer_list<QVariant> arguments) {
    const QByteArray signature = QByteArray(name) + (arguments.size() == 1 ? "(QVariant)" : "(QVariant,QVariant)");
    if (window->metaObject()->indexOfMethod(signature.constData()) < 0) {
        return;
    }
    const auto* values = arguments.begin();
    if (arguments.size() == 1) {
        QMetaObject::invokeMethod(window, name, Q_ARG(QVariant, values[0]));
    } else {
        QMetaObject::invokeMethod(window, name, Q_ARG(QVariant, values[0]), Q_ARG(QVariant, values[1]));
    }
}

}  // namespace

void CustomQuickWindow::Register() {
    static const bool registered = [] {
        // The window members QML knows only from later revisions (visibility, active,
        // requestActivate, ...) stay visible to the screens through the module's own revisions.
        qmlRegisterRevision<QWindow, 1>("CustomQuickWindow", 1, 0);
        qmlRegisterRevision<QQuickWindow, 1>("CustomQuickWindow", 1, 0);
        qmlRegisterType<CustomQuickWindow, 1>("CustomQuickWindow", 1, 0, "CorvaneWindow");
        return true;
    }();
    (void)registered;
}

CustomQuickWindow::CustomQuickWindow(QWindow* parent) : QQuickWindow(parent) {
    connect(this, &QWindow::screenChanged, this, &CustomQuickWindow::OnScreenChanged);
    if (QScreen* current = screen()) {
        mScreenGeometry = current->availableGeometry();
        mLogicalDotsPerInch = current->logicalDotsPerInch();
    }
    ConnectScreen(screen());
    mVisibilityConnection = connect(this, &QWindow::visibilityChanged, this, &CustomQuickWindow::OnVisibilityChanged);
}

CustomQuickWindow::~CustomQuickWindow() {
    disconnect(mDotsPerInchConnection);
    disconnect(mAvailableGeometryConnection);
    disconnect(mVisibilityConnection);
}

void CustomQuickWindow::Init(float scale, int x, int y) {
    mScale = scale;
    mRequestedPosition = QPoint(x, y);
    connect(&AppUtil::Instance(), &AppUtil::AppScaleReseted, this,
            [this](float) { ApplyGeometryAt(position().x(), position().y()); });
}

void CustomQuickWindow::SetResetNextResize(bool reset) {
    if (mResetNextResize == reset) {
        return;
    }
    mResetNextResize = reset;
    emit ResetNextResizeChanged();
}

void CustomQuickWindow::onStartMoveWindow() {
    mMoving = true;
    emit StartMoveWindow();
}

void CustomQuickWindow::onCloseWindow() {
    close();
}

void CustomQuickWindow::setWindowGeometry(int aX, int aY, int aWidth, int aHeight, float aScale, int aWidthUnadjusted,
                                          int aHeightUnajusted) {
    setGeometry(aX, aY, aWidth, aHeight);
    if (QQuickItem* content = contentItem()) {
        content->setScale(aScale);
    }
    mLastWindowGeometry = QRect(aX, aY, aWidth, aHeight);
    mUnadjustedSize = QSize(aWidthUnadjusted, aHeightUnajusted);
}

QSize CustomQuickWindow::size() const {
    return geometry().size();
}

void CustomQuickWindow::OnVisibilityChanged() {
    emit WindowVisibilityChanged();
}

bool CustomQuickWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        OnMousePress();
        break;
    case QEvent::MouseButtonRelease:
        OnMouseRelease();
        break;
    case QEvent::MouseMove:
        OnMouseMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    default:
        break;
    }
    return QQuickWindow::event(event);
}

void CustomQuickWindow::resizeEvent(QResizeEvent* event) {
    HandleResize(event->size());
    QQuickWindow::resizeEvent(event);
}

void CustomQuickWindow::showEvent(QShowEvent* event) {
    if (mPositionPending) {
        ApplyGeometryAt(mRequestedPosition.x(), mRequestedPosition.y());
        mPositionPending = false;
    }
    QQuickWindow::showEvent(event);
}

void CustomQuickWindow::OnMousePress() {
    mButtonDown = true;
}

void CustomQuickWindow::OnMouseRelease() {
    mButtonDown = false;
    mResizeDirection = QPoint(0, 0);
    if (!mMoving) {
        return;
    }
    mMoving = false;
    mLastWindowGeometry.moveTopLeft(position());
    emit StopMoveWindow();
}

void CustomQuickWindow::OnMouseMove(QPoint globalPosition) {
    mCursor = globalPosition;
    emit XCursorChanged();
    emit YCursorChanged();
}

void CustomQuickWindow::ApplyGeometryAt(int x, int y) {
    const bool centred = x == kCentred;
    if (centred) {
        CentreOnScreen(x, y);
    }
    setPosition(x, y);

    if (mScale == 1.0f) {
        ApplyDefaultSize();
    } else {
        ResizeToQmlProperties("width_base", "height_default", mScale, mScale);
        const bool reset = mResetNextResize;
        SetResetNextResize(false);
        HandleResize(size());
        SetResetNextResize(reset);
    }

    if (centred) {
        CentreOnScreen(x, y);
        SetResetNextResize(true);
    }
    setPosition(x, y);
    mLastWindowGeometry = QRect(x, y, width(), height());
}

void CustomQuickWindow::ApplyDefaultSize() {
    QScreen* current = screen();
    if (current == nullptr) {
        return;
    }
    const int screenHeight = current->geometry().height();
    const qreal ratio = current->devicePixelRatio();
    if (screenHeight <= 720) {
        ResizeToQmlProperties("minimumWidth_base", "minimumHeight_default");
    } else if (screenHeight >= 1440 && screenHeight <= 2159 && ratio == 1.0) {
        ResizeToQmlProperties("width_base", "height_default", 1.33, 1.33f);
    } else if (screenHeight >= 2160 && ratio == 1.0) {
        ResizeToQmlProperties("maximumWidth_base", "maximumHeight_default");
    } else {
        ResizeToQmlProperties("width_base", "height_default");
    }
}

bool CustomQuickWindow::ResizeToQmlProperties(const char* widthName, const char* heightName, double widthFactor,
                                              float heightFactor) {
    const QVariant widthValue = property(widthName);
    const QVariant heightValue = property(heightName);
    if (!widthValue.isValid() || !heightValue.isValid()) {
        return false;
    }
    // The width is scaled in double precision and the height in single, as the layouts were tuned.
    const int newWidth = static_cast<int>(widthValue.toInt() * widthFactor);
    const int newHeight = static_cast<int>(static_cast<float>(heightValue.toInt()) * heightFactor);
    resize(newWidth, newHeight);
    return true;
}

void CustomQuickWindow::HandleResize(QSize newSize) {
    if (property("resizeLock").toBool()) {
        return;
    }
    if (mResetNextResize) {
        if (mLastWindowGeometry.width() > 0 && mLastWindowGeometry.height() > 0) {
            newSize = mLastWindowGeometry.size();
        }
        mResetNextResize = false;
        emit ResetNextResizeChanged();
    }
    if (mMoving || !IsMaximisedOrFullScreen()) {
        CallQml(this, "resizeAndRescale", {QVariant(newSize.width()), QVariant(newSize.height())});
    } else {
        CallQml(this, "maximizeWindow", {QVariant(false)});
    }
}

void CustomQuickWindow::CentreOnScreen(int& x, int& y) const {
    QScreen* current = screen();
    if (current == nullptr) {
        return;
    }
    const QRect available = current->availableGeometry();
    x = available.left() + available.width() / 2 - width() / 2;
    y = available.top() + available.height() / 2 - height() / 2;
}

bool CustomQuickWindow::IsMaximisedOrFullScreen() const {
    const auto state = visibility();
    return state == QWindow::Maximized || state == QWindow::FullScreen;
}

void CustomQuickWindow::OnScreenChanged(QScreen* newScreen) {
    if (newScreen == nullptr) {
        return;
    }
    mScreenPositionDifference = newScreen->geometry().topLeft() - mScreenGeometry.topLeft();
    mScreenGeometry = newScreen->availableGeometry();
    const qreal previousDotsPerInch = mLogicalDotsPerInch;
    mLogicalDotsPerInch = newScreen->logicalDotsPerInch();
    if (mLogicalDotsPerInch != previousDotsPerInch) {
        emit OSScaleChanged();
    } else if (IsMaximisedOrFullScreen()) {
        // A maximised window keeps the old screen's size; let it take the new one.
        QTimer::singleShot(30, this, [this] { showNormal(); });
    }
    ConnectScreen(newScreen);
}

void CustomQuickWindow::ConnectScreen(QScreen* current) {
    disconnect(mDotsPerInchConnection);
    disconnect(mAvailableGeometryConnection);
    if (current == nullptr) {
        return;
    }
    mDotsPerInchConnection =
        connect(current, &QScreen::logicalDotsPerInchChanged, this, &CustomQuickWindow::OnLogicalDotsPerInchChanged);
    mAvailableGeometryConnection =
        connect(current, &QScreen::availableGeometryChanged, this, &CustomQuickWindow::OnAvailableGeometryChanged);
}

void CustomQuickWindow::OnLogicalDotsPerInchChanged(qreal dotsPerInch) {
    if (visibility() == QWindow::Maximized) {
        showNormal();
        showMaximized();
    }
    if (dotsPerInch != mLogicalDotsPerInch) {
        mLogicalDotsPerInch = dotsPerInch;
        emit OSScaleChanged();
    }
}

void CustomQuickWindow::OnAvailableGeometryChanged(const QRect& geometry) {
    const qreal ratio = screen() != nullptr ? screen()->devicePixelRatio() : 1.0;
    mScreenGeometry = geometry;
    mScreenGeometry.setRight(geometry.left() + static_cast<int>(std::floor(ratio * geometry.width())) - 1);
    mScreenGeometry.setBottom(geometry.top() + static_cast<int>(std::floor(ratio * geometry.height())) - 1);
}

bool IsWindowPositionVisible(QQuickWindow* window, int x, int y, float scale) {
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr) {
        return false;
    }
    const QRect rectangle(x, y, static_cast<int>(window->width() * scale), static_cast<int>(window->height() * scale));
    return screen->availableVirtualGeometry().contains(rectangle);
}

}  // namespace Corvane

#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QPoint>
#include <QQuickWindow>
#include <QRect>
#include <QSize>

#include <climits>

class QScreen;

namespace Corvane {

// The frameless top-level window of the QML screens (QML type "CorvaneWindow" of the module
// "CustomQuickWindow" 1.0). The QML draws its own header, move area and grips; this class tells it
// the global cursor position, the screen's available geometry and the visibility, chooses a first
// size that suits the screen, and keeps the QML layout's scale in step with geometry changes.
//
// The sizing rules live in the window's QML file, which this class reads and calls by name: the
// properties "resizeLock", "width_base", "height_default", "minimumWidth_base",
// "minimumHeight_default", "maximumWidth_base", "maximumHeight_default" and the functions
// "resizeAndRescale"(width, height) and "maximizeWindow"(move). A missing property or function is
// simply not used.
class CustomQuickWindow : public QQuickWindow {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvaneWindow)
    Q_PROPERTY(int xCursor READ GetXCursor NOTIFY XCursorChanged)
    Q_PROPERTY(int yCursor READ GetYCursor NOTIFY YCursorChanged)
    Q_PROPERTY(float osScale READ GetOSScale NOTIFY OSScaleChanged)
    Q_PROPERTY(bool resetNextResize READ GetResetNextResize WRITE SetResetNextResize NOTIFY ResetNextResizeChanged)
    Q_PROPERTY(QRect screenGeom READ GetScreenGeom NOTIFY ScreenGeomChanged)
    Q_PROPERTY(int xResizeDir READ GetXResizeDir NOTIFY XResizeDirChanged)
    Q_PROPERTY(int yResizeDir READ GetYResizeDir NOTIFY YResizeDirChanged)
    Q_PROPERTY(QPoint screenDiffPos READ GetScreenDiffPos NOTIFY ScreenDiffPosChanged)
    Q_PROPERTY(QRect lastWindowGeom READ GetLastWindowGeom NOTIFY LastWindowGeomChanged)
    Q_PROPERTY(float devicePixelRatio READ GetDevicePixelRatio)
    Q_PROPERTY(QWindow::Visibility windowVisibility READ GetWindowVisibility WRITE SetWindowVisibility NOTIFY
                   WindowVisibilityChanged)

public:
    // The requested x that means "centre the window on its screen".
    static constexpr int kCentred = INT_MIN;

    explicit CustomQuickWindow(QWindow* parent = nullptr);
    // The QML type; safe to call more than once.
    static void Register();
    ~CustomQuickWindow() override;

    // Before the first show: the content scale and where to put the window then (kCentred for x:
    // centred). Also re-applies the geometry at the current place whenever the user resets the
    // application scale.
    void Init(float scale, int x, int y);

    int GetXCursor() const { return mCursor.x(); }
    int GetYCursor() const { return mCursor.y(); }
    // The QML uses devicePixelRatio; the scale of the operating system is always 1 here.
    float GetOSScale() const { return 1.0f; }
    bool GetResetNextResize() const { return mResetNextResize; }
    void SetResetNextResize(bool reset);
    QRect GetScreenGeom() const { return mScreenGeometry; }
    int GetXResizeDir() const { return mResizeDirection.x(); }
    int GetYResizeDir() const { return mResizeDirection.y(); }
    QPoint GetScreenDiffPos() const { return mScreenPositionDifference; }
    QRect GetLastWindowGeom() const { return mLastWindowGeometry; }
    float GetDevicePixelRatio() const { return static_cast<float>(QQuickWindow::devicePixelRatio()); }
    QWindow::Visibility GetWindowVisibility() const { return visibility(); }
    void SetWindowVisibility(QWindow::Visibility visibility) { setVisibility(visibility); }
    float GetScale() const { return mScale; }
    bool IsMoving() const { return mMoving; }

    Q_INVOKABLE void onStartMoveWindow();
    Q_INVOKABLE void onCloseWindow();
    Q_INVOKABLE void setWindowGeometry(int aX, int aY, int aWidth, int aHeight, float aScale, int aWidthUnadjusted,
                                       int aHeightUnajusted);

    QSize size() const override;

signals:
    void XCursorChanged();
    void YCursorChanged();
    void OSScaleChanged();
    void WindowMoved();
    void StartMoveWindow();
    void ResetNextResizeChanged();
    void ScreenGeomChanged();
    void XResizeDirChanged();
    void YResizeDirChanged();
    void ScreenDiffPosChanged();
    void LastWindowGeomChanged();
    void StopMoveWindow();
    void WindowVisibilityChanged();

public slots:
    void OnVisibilityChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyGeometryAt(int x, int y);
    void ApplyDefaultSize();
    void HandleResize(QSize size);
    void OnScreenChanged(QScreen* screen);
    void OnLogicalDotsPerInchChanged(qreal dpi);
    void OnAvailableGeometryChanged(const QRect& geometry);
    void ConnectScreen(QScreen* screen);
    // Resizes to the two QML integer properties, only when both exist.
    bool ResizeToQmlProperties(const char* widthName, const char* heightName, double widthFactor = 1.0,
                               float heightFactor = 1.0f);
    void CentreOnScreen(int& x, int& y) const;
    bool IsMaximisedOrFullScreen() const;
    // Mouse events are seen here first, then the QML items get them as usual.
    void OnMousePress();
    void OnMouseRelease();
    void OnMouseMove(QPoint globalPosition);

    QPoint mCursor;
    QPoint mResizeDirection;
    QRect mScreenGeometry;
    qreal mLogicalDotsPerInch = 0.0;
    float mScale = 1.0f;
    QPoint mRequestedPosition{kCentred, kCentred};
    bool mResetNextResize = false;
    bool mPositionPending = true;
    bool mMoving = false;
    bool mButtonDown = false;
    QRect mLastWindowGeometry;
    QPoint mScreenPositionDifference;
    QSize mUnadjustedSize;
    QMetaObject::Connection mDotsPerInchConnection;
    QMetaObject::Connection mAvailableGeometryConnection;
    QMetaObject::Connection mVisibilityConnection;
};

// Whether the window's current size times scale, placed at (x, y), lies entirely inside the
// available virtual geometry of the window's screen; false when the window has no screen.
bool IsWindowPositionVisible(QQuickWindow* window, int x, int y, float scale);

}  // namespace Corvane

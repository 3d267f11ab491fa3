#include "Source/Graphics/PlatformOverlay.h"

#include "Source/Graphics/IGraphicsDriver.h"
#include "Source/Graphics/OverlayView.h"
#include "Source/Graphics/RectConversions.h"
#include "Source/Platform/ICoreAccess.h"

#include <QGuiApplication>
#include <QScreen>

namespace Graphics {
namespace {

QScreen* ScreenOf(const Util::Display& display) {
    const QRect bounds(display.bounds.x1, display.bounds.y1, display.bounds.Width(), display.bounds.Height());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry() == bounds) {
            return screen;
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Overlay> Overlay::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    auto overlay = std::make_shared<Overlay>();
    overlay->Init(coreAccess ? coreAccess->GetGraphicsDriver() : nullptr);
    return overlay;
}

PlatformOverlay::PlatformOverlay() = default;

PlatformOverlay::~PlatformOverlay() {
    *mAlive = false;
    delete mWindow.data();
}

void PlatformOverlay::Init(const std::shared_ptr<IGraphicsDriver>& driver) {
    if (!driver) {
        return;
    }
    std::weak_ptr<bool> alive = mAlive;
    driver->AddDisplayChangedCallback([this, alive] {
        auto flag = alive.lock();
        if (flag && *flag && IsOpen()) {
            Close();
        }
    });
}

void PlatformOverlay::Show(std::shared_ptr<ZonePromise> result, const Util::TRect<int>& validZone,
                           const Util::Display& display, unsigned minWidth, unsigned minHeight, std::shared_ptr<void>) {
    if (IsOpen()) {
        // The earlier request ends without a zone instead of waiting for ever.
        CloseWindow();
        if (mResult) {
            mResult->set_value({});
            mResult.reset();
        }
    }
    mResult = std::move(result);

    QScreen* screen = ScreenOf(display);
    const QRect frame = screen ? screen->geometry() : QRect();
    QPixmap snapshot = screen ? screen->grabWindow(0) : QPixmap();
    const Util::TRect<int> valid{validZone.x1 - display.bounds.x1, validZone.y1 - display.bounds.y1,
                                 validZone.x2 - display.bounds.x1, validZone.y2 - display.bounds.y1};
    mWindow = new OverlayView(frame, std::move(snapshot), valid, minWidth, minHeight, [this] { Close(); });
    mWindow->setAttribute(Qt::WA_DeleteOnClose);
    mWindow->show();
    mWindow->raise();
    mWindow->activateWindow();
    mWindow->setFocus();
    mWindow->grabKeyboard();
}

void PlatformOverlay::CloseWindow() {
    if (mWindow) {
        mWindow->done = true;
        mWindow->releaseKeyboard();
        mWindow->close();
        mWindow = nullptr;
    }
}

void PlatformOverlay::Close() {
    Util::TRect<int> selection;
    if (mWindow) {
        selection = Util::RectFromCGRect(mWindow->UserSelectZone());
    }
    CloseWindow();
    if (mResult) {
        auto result = std::move(mResult);
        mResult.reset();
        result->set_value(selection);
    }
}

}  // namespace Graphics

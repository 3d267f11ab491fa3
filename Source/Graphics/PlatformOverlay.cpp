#include "Source/Graphics/PlatformOverlay.h"

#include "Source/Graphics/IGraphicsDriver.h"
#include "Source/Graphics/OverlayView.h"
#include "Source/Graphics/RectConversions.h"
#include "Source/Platform/ICoreAccess.h"

#include <QGuiApplication>
#include <QScreen>

namespace Graphics {
namespace {

QScreen* ScreenOf(const Util::Display& display)
{
    const QRect bounds(display.bounds.x1, display.bounds.y1, display.bounds.Width(), display.bounds.Height());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry() == bounds) {
            return screen;
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Overlay> Overlay::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess)
{
    auto overlay = std::make_shared<Overlay>();
    overlay->Init(coreAccess ? coreAccess->GetGraphicsDriver() : nullptr);
    return overlay;
}

PlatformOverlay::PlatformOverlay() = default;

PlatformOverlay::~PlatformOverlay()
{
    *alive_ = false;
    delete window_.data();
}

void PlatformOverlay::Init(const std::shared_ptr<IGraphicsDriver>& driver)
{
    if (!driver) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    driver->AddDisplayChangedCallback([this, alive] {
        auto flag = alive.lock();
        if (flag && *flag && IsOpen()) {
            Close();
        }
    });
}

void PlatformOverlay::Show(std::shared_ptr<ZonePromise> result, const Util::TRect<int>& validZone,
                           const Util::Display& display, unsigned minWidth, unsigned minHeight, std::shared_ptr<void>)
{
    if (IsOpen()) {
        // The earlier request ends without a zone instead of waiting for ever.
        CloseWindow();
        if (result_) {
            result_->set_value({});
            result_.reset();
        }
    }
    result_ = std::move(result);

    QScreen* screen = ScreenOf(display);
    const QRect frame = screen ? screen->geometry() : QRect();
    QPixmap snapshot = screen ? screen->grabWindow(0) : QPixmap();
    const Util::TRect<int> valid{validZone.x1 - display.bounds.x1, validZone.y1 - display.bounds.y1,
                                 validZone.x2 - display.bounds.x1, validZone.y2 - display.bounds.y1};
    window_ = new OverlayView(frame, std::move(snapshot), valid, minWidth, minHeight, [this] { Close(); });
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->setFocus();
    window_->grabKeyboard();
}

void PlatformOverlay::CloseWindow()
{
    if (window_) {
        window_->done = true;
        window_->releaseKeyboard();
        window_->close();
        window_ = nullptr;
    }
}

void PlatformOverlay::Close()
{
    Util::TRect<int> selection;
    if (window_) {
        selection = Util::RectFromCGRect(window_->UserSelectZone());
    }
    CloseWindow();
    if (result_) {
        auto result = std::move(result_);
        result_.reset();
        result->set_value(selection);
    }
}

}  // namespace Graphics

#pragma once

#include "Source/Graphics/IOverlay.h"

#include <QPointer>

namespace Core {
class ICoreAccess;
}

namespace Graphics {

class OverlayView;

// The overlay as a frameless window above all others on the chosen display's screen. A second
// Show while the overlay is open closes the first window and settles its request with no zone
// (0, 0, 0, 0), so that no caller waits for ever.
class PlatformOverlay : public IOverlay {
public:
    PlatformOverlay();
    ~PlatformOverlay() override;

    void Show(std::shared_ptr<ZonePromise> result, const Util::TRect<int>& validZone, const Util::Display& display,
              unsigned minWidth, unsigned minHeight, std::shared_ptr<void> unused) override;
    void Close() override;
    void Init(const std::shared_ptr<IGraphicsDriver>& driver) override;

    bool IsOpen() const { return !mWindow.isNull(); }
    OverlayView* Window() const { return mWindow.data(); }

private:
    void CloseWindow();

    QPointer<OverlayView> mWindow;
    std::shared_ptr<ZonePromise> mResult;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // guards the display callback
};

// The type the application makes.
class Overlay : public PlatformOverlay {
public:
    static std::shared_ptr<Overlay> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess);
};

}  // namespace Graphics

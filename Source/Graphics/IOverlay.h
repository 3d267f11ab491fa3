#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <future>
#include <memory>

namespace Graphics {

class IGraphicsDriver;

using ZonePromise = std::promise<Util::TRect<int>>;

// The zone-selection overlay: the user draws the rectangle of one display that light sync captures.
class IOverlay {
public:
    virtual ~IOverlay() = default;

    // Opens the overlay on the display; the selection (display coordinates, all zero when none)
    // fulfils the promise when the overlay closes. validZone is in global display coordinates.
    virtual void Show(std::shared_ptr<ZonePromise> result, const Util::TRect<int>& validZone,
                      const Util::Display& display, unsigned minWidth, unsigned minHeight,
                      std::shared_ptr<void> unused) = 0;
    virtual void Close() = 0;
    virtual void Init(const std::shared_ptr<IGraphicsDriver>& driver) = 0;
};

}  // namespace Graphics

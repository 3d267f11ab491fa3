#pragma once

#include <memory>

namespace Graphics {

class IBitmap;

// The drawing object: draws pixel buffers into off-screen render targets.
class IGraphicsAPI {
public:
    virtual ~IGraphicsAPI() = default;

    virtual std::shared_ptr<IGraphicsAPI> GetShared() = 0;
    virtual void BeginDraw() = 0;
    // Waits until drawing issued since BeginDraw has completed; nothing when no drawing is pending.
    virtual void EndDraw() = 0;
    virtual void DrawBitmapFull(const std::shared_ptr<IBitmap>& bitmap) = 0;
    virtual std::shared_ptr<void> CreateResource() = 0;
};

}  // namespace Graphics

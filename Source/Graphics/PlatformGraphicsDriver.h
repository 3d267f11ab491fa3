#pragma once

#include "Source/Graphics/GraphicsDriver.h"

#include <QObject>

#include <memory>
#include <vector>

class QScreen;

namespace Core {
class ICoreAccess;
}

namespace Graphics {

class OpenGLGraphics;

// The program's graphics driver: OpenGL drawing, the adapter choices for inference, and the
// display-changed callbacks, run on the GUI thread when Qt reports a screen added, removed or
// changed in size or place.
class PlatformGraphicsDriver : public GraphicsDriver {
public:
    static std::shared_ptr<PlatformGraphicsDriver> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess);

    PlatformGraphicsDriver();
    ~PlatformGraphicsDriver() override;

    void Init(const std::shared_ptr<Core::ICoreAccess>& coreAccess);
    void GetAdapters(std::vector<Adapter>& adapters) override;
    std::wstring GetAdapterName(std::uint64_t registryId) override;

    const std::shared_ptr<OpenGLGraphics>& GetOpenGLGraphics() const { return mOpenGLGraphics; }

private:
    void WatchScreen(QScreen* screen);

    std::unique_ptr<QObject> mObserver;  // owns the signal connections
    std::shared_ptr<OpenGLGraphics> mOpenGLGraphics;
};

}  // namespace Graphics

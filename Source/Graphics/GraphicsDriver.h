#pragma once

#include "Source/Graphics/IGraphicsDriver.h"

namespace Graphics {

// The platform-independent half of the driver: the drawing object and the display-changed callbacks.
class GraphicsDriver : public IGraphicsDriver {
public:
    std::shared_ptr<IGraphicsAPI> GetGraphicsAPI() override;
    void AddDisplayChangedCallback(std::function<void()> callback) override;
    std::wstring QueryName() override;
    void GetAdapters(std::vector<Adapter>& adapters) override;
    std::wstring GetAdapterName(std::uint64_t registryId) override;
    void Refresh(bool) override;
    void NotifyDisplayChanged() override;

protected:
    std::shared_ptr<IGraphicsAPI> mGraphicsApi;
    std::vector<std::function<void()>> mDisplayChangedCallbacks;
};

}  // namespace Graphics

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Graphics {

class IGraphicsAPI;

// One adapter choice offered for inference.
struct Adapter {
    int id = 0;
    std::wstring name;
};

// The application's access to displays and drawing.
class IGraphicsDriver {
public:
    virtual ~IGraphicsDriver() = default;

    virtual std::shared_ptr<IGraphicsAPI> GetGraphicsAPI() = 0;
    virtual void AddDisplayChangedCallback(std::function<void()> callback) = 0;
    virtual std::wstring QueryName() = 0;
    virtual void GetAdapters(std::vector<Adapter>& adapters) = 0;
    virtual std::wstring GetAdapterName(std::uint64_t registryId) = 0;
    virtual void Refresh(bool) = 0;
    // Runs every display-changed callback in order.
    virtual void NotifyDisplayChanged() = 0;
};

}  // namespace Graphics

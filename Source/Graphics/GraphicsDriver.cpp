#include "Source/Graphics/GraphicsDriver.h"

namespace Graphics {

std::shared_ptr<IGraphicsAPI> GraphicsDriver::GetGraphicsAPI()
{
    return graphicsApi_;
}

void GraphicsDriver::AddDisplayChangedCallback(std::function<void()> callback)
{
    displayChangedCallbacks_.push_back(std::move(callback));
}

std::wstring GraphicsDriver::QueryName()
{
    return {};
}

void GraphicsDriver::GetAdapters(std::vector<Adapter>&) {}

std::wstring GraphicsDriver::GetAdapterName(std::uint64_t)
{
    return {};
}

void GraphicsDriver::Refresh(bool) {}

void GraphicsDriver::NotifyDisplayChanged()
{
    // Index loop: a callback may register another one.
    for (std::size_t i = 0; i < displayChangedCallbacks_.size(); ++i) {
        if (displayChangedCallbacks_[i]) {
            auto callback = displayChangedCallbacks_[i];
            callback();
        }
    }
}

}  // namespace Graphics

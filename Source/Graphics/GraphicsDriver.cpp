#include "Source/Graphics/GraphicsDriver.h"

namespace Graphics {

std::shared_ptr<IGraphicsAPI> GraphicsDriver::GetGraphicsAPI() {
    return mGraphicsApi;
}

void GraphicsDriver::AddDisplayChangedCallback(std::function<void()> callback) {
    mDisplayChangedCallbacks.push_back(std::move(callback));
}

std::wstring GraphicsDriver::QueryName() {
    return {};
}

void GraphicsDriver::GetAdapters(std::vector<Adapter>&) {}

std::wstring GraphicsDriver::GetAdapterName(std::uint64_t) {
    return {};
}

void GraphicsDriver::Refresh(bool) {}

void GraphicsDriver::NotifyDisplayChanged() {
    // Index loop: a callback may register another one.
    for (std::size_t i = 0; i < mDisplayChangedCallbacks.size(); ++i) {
        if (mDisplayChangedCallbacks[i]) {
            auto callback = mDisplayChangedCallbacks[i];
            callback();
        }
    }
}

}  // namespace Graphics

#include "BridgeState.h"

namespace bridgesim {

void BridgeState::edit(const std::function<std::vector<std::string>(BridgeModel&)>& change) {
    std::vector<std::string> events;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        events = change(model_);
        if (!model_.bridge.v2)
            events.clear();
    }
    publish(std::move(events));
}

}  // namespace bridgesim

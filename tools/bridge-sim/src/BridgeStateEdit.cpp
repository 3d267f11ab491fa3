#include "BridgeState.h"

namespace bridgesim {

void BridgeState::edit(const std::function<void(BridgeModel&)>& change) {
    std::lock_guard<std::mutex> lock(mMutex);
    change(model_);
}

}  // namespace bridgesim

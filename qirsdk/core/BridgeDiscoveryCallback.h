#pragma once

#include "qirsdk/core/IBridgeDiscoveryCallback.h"

#include <functional>

namespace qirsdk {

// A callback object over a function.
class BridgeDiscoveryCallback : public IBridgeDiscoveryCallback {
public:
    using Function =
        std::function<void(const std::vector<std::shared_ptr<BridgeDiscoveryResult>>&, BridgeDiscoveryReturnCode)>;

    explicit BridgeDiscoveryCallback(Function function) : function(std::move(function)) {}

    void on_search_result(const std::vector<std::shared_ptr<BridgeDiscoveryResult>>& results,
                          BridgeDiscoveryReturnCode code) override {
        if (function) {
            function(results, code);
        }
    }

private:
    Function function;
};

}  // namespace qirsdk

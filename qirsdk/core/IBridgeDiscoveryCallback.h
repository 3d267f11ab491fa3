#pragma once

#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "qirsdk/core/BridgeDiscoveryReturnCode.h"

#include <memory>
#include <vector>

namespace qirsdk {

// Receives the outcome of one search: of one discovery method, or of a whole bridge search.
class IBridgeDiscoveryCallback {
public:
    IBridgeDiscoveryCallback() = default;
    virtual ~IBridgeDiscoveryCallback() = default;

    virtual void on_search_result(const std::vector<std::shared_ptr<BridgeDiscoveryResult>>& results,
                                  BridgeDiscoveryReturnCode code) = 0;
};

}  // namespace qirsdk

#pragma once

#include "qirsdk/core/BridgeDiscoveryClassType.h"
#include "qirsdk/core/IBridgeDiscoveryCallback.h"

#include <memory>

namespace qirsdk {

// One way of finding bridges. An object serves one search: `search` answers later, exactly once,
// through the callback (0 with the results, -5 when refused or not started, -303 when stopped).
class IBridgeDiscoveryMethod {
public:
    virtual ~IBridgeDiscoveryMethod() = default;

    virtual void search(std::shared_ptr<IBridgeDiscoveryCallback> callback) = 0;
    virtual bool is_searching() = 0;
    virtual void stop() = 0;
    virtual BridgeDiscoveryClassType get_class_type() const = 0;
};

}  // namespace qirsdk

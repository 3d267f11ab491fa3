#pragma once

#include "qirsdk/core/IBridgeDiscovery.h"
#include "qirsdk/core/IBridgeDiscoveryMethod.h"
#include "support/execution/Factory.h"

#include <functional>
#include <memory>

namespace qirsdk {

// Makes the method object for one option; an empty pointer for a value that names no method.
using BridgeDiscoveryMethodFactory = std::function<std::unique_ptr<IBridgeDiscoveryMethod>(IBridgeDiscovery::Option)>;

// The built-in factory: one method class per option, as far as it is built in.
std::unique_ptr<IBridgeDiscoveryMethod> create_bridge_discovery_method(IBridgeDiscovery::Option option);

}  // namespace qirsdk

template <>
struct default_object<qirsdk::BridgeDiscoveryMethodFactory, support::detail::DefaultContext> {
    static qirsdk::BridgeDiscoveryMethodFactory get() { return qirsdk::create_bridge_discovery_method; }
};

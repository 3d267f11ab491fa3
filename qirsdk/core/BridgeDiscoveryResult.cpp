#include "qirsdk/core/BridgeDiscoveryResult.h"

namespace qirsdk {

BridgeDiscoveryResult::BridgeDiscoveryResult(const std::string& unique_id, const std::string& ip,
                                             const std::string& api_version, const std::string& model_id,
                                             const std::string& name, const std::string& sw_version, bool factory_new)
    : unique_id(unique_id),
      ip(ip),
      api_version(api_version),
      model_id(model_id),
      name(name),
      sw_version(sw_version),
      factory_new(factory_new) {}

BridgeDiscoveryResult::BridgeDiscoveryResult(const std::string& ip) : ip(ip) {}

}  // namespace qirsdk

#include "Source/Config/EntertainmentGroup.h"

namespace Core::Config {

EntertainmentGroup::EntertainmentGroup(const std::string& id, const std::string& linkedZoneId,
                                       const std::string& bridgeId, float brightness) {
    AddScalar<std::string>("Id", id);
    AddScalar<float>("Brightness", brightness, Between<float>(0.0f, 4.0f));
    AddScalar<std::string>("LinkedZoneId", linkedZoneId);
    AddScalar<std::string>("BridgeId", bridgeId);
}

}  // namespace Core::Config

#pragma once

#include "Source/Config/Section.h"

namespace Core::Config {

// The remembered brightness and linked zone of one entertainment area of one bridge.
class EntertainmentGroup : public Section {
public:
    // Empty texts and brightness 0: the element prototype of the list.
    EntertainmentGroup() : EntertainmentGroup("", "", "", 0.0f) {}
    EntertainmentGroup(const std::string& id, const std::string& linkedZoneId, const std::string& bridgeId,
                       float brightness);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<EntertainmentGroup>(*this); }

    CORVANE_CONFIG_ACCESSORS(std::string, Id)
    CORVANE_CONFIG_ACCESSORS(float, Brightness)
    CORVANE_CONFIG_ACCESSORS(std::string, LinkedZoneId)
    CORVANE_CONFIG_ACCESSORS(std::string, BridgeId)
};

}  // namespace Core::Config

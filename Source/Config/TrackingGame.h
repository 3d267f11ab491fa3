#pragma once

#include "Source/Config/TrackingProcess.h"

namespace Corvane::Config {

// A tracked game: the program's identity and the sync options chosen for it.
class TrackingGame : public TrackingProcess {
public:
    // Every text empty, every number 0, every flag false: the element prototype of the list.
    TrackingGame() : TrackingGame("", "", 0, "", false, false, "", "", "", false, 0, 0) {}
    TrackingGame(const std::string& path, const std::string& sandboxTarget, const unsigned int& preset,
                 const std::string& gamePreset, const bool& audioEnabled, const bool& enabled,
                 const std::string& sandboxName, const std::string& gameTitle, const std::string& entertainmentArea,
                 const bool& aiDetectGameEventsEnabled, const unsigned int& aiSelectedAdapter,
                 const unsigned int& aiEffectIntensity);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<TrackingGame>(*this); }

    CORVANE_CONFIG_ACCESSORS(unsigned int, Preset)
    CORVANE_CONFIG_ACCESSORS(std::string, GamePreset)
    CORVANE_CONFIG_ACCESSORS(bool, AudioEnabled)
    CORVANE_CONFIG_ACCESSORS(bool, Enabled)
    CORVANE_CONFIG_ACCESSORS(std::string, GameTitle)
    CORVANE_CONFIG_ACCESSORS(std::string, EntertainmentArea)
    CORVANE_CONFIG_ACCESSORS(bool, AIDetectGameEventsEnabled)
    CORVANE_CONFIG_ACCESSORS(unsigned int, AISelectedAdapter)
    CORVANE_CONFIG_ACCESSORS(unsigned int, AIEffectIntensity)
};

}  // namespace Corvane::Config

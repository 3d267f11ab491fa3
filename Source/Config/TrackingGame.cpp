#include "Source/Config/TrackingGame.h"

namespace Corvane::Config {

using namespace Core::Config;

TrackingGame::TrackingGame(const std::string& path, const std::string& sandboxTarget, const unsigned int& preset,
                           const std::string& gamePreset, const bool& audioEnabled, const bool& enabled,
                           const std::string& sandboxName, const std::string& gameTitle,
                           const std::string& entertainmentArea, const bool& aiDetectGameEventsEnabled,
                           const unsigned int& aiSelectedAdapter, const unsigned int& aiEffectIntensity)
    : TrackingProcess(path, sandboxTarget, sandboxName) {
    AddScalar<unsigned int>("Preset", preset, BetweenSigned(0, 3));
    AddScalar<std::string>("GamePreset", gamePreset);
    AddScalar<bool>("AudioEnabled", audioEnabled);
    AddScalar<bool>("Enabled", enabled);
    AddScalar<std::string>("GameTitle", gameTitle);
    AddScalar<std::string>("EntertainmentArea", entertainmentArea);
    AddScalar<bool>("AIDetectGameEventsEnabled", aiDetectGameEventsEnabled);
    AddScalar<unsigned int>("AISelectedAdapter", aiSelectedAdapter, MinimumSigned(0));
    AddScalar<unsigned int>("AIEffectIntensity", aiEffectIntensity, BetweenSigned(0, 1));
}

}  // namespace Corvane::Config

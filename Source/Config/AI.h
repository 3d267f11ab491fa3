#pragma once

#include "Source/Config/AIExplosion.h"
#include "Source/Config/List.h"

namespace Corvane::Config {

// The game-event detection settings with the explosion tunings, one per effect intensity.
class AI : public Core::Config::Section {
public:
    using Explosions = Core::Config::List<AIExplosion>;

    AI(bool detectGameEventsEnabled, const std::string& model, unsigned int preferedAdapter,
       unsigned int effectIntensity, const std::string& mapping, bool effectUseAverage, unsigned int detectFPS,
       const Explosions& explosions);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<AI>(*this); }

    CORVANE_CONFIG_ACCESSORS(bool, DetectGameEventsEnabled)
    CORVANE_CONFIG_ACCESSORS(std::string, Model)
    CORVANE_CONFIG_ACCESSORS(unsigned int, PreferedAdapter)
    CORVANE_CONFIG_ACCESSORS(unsigned int, EffectIntensity)
    CORVANE_CONFIG_ACCESSORS(std::string, Mapping)
    CORVANE_CONFIG_ACCESSORS(bool, EffectUseAverage)
    CORVANE_CONFIG_ACCESSORS(unsigned int, DetectFPS)

    Explosions& GetExplosions() { return GetChildAs<Explosions>("Explosions"); }
    const Explosions& GetExplosions() const { return GetChildAs<Explosions>("Explosions"); }
    // The tuning for the current intensity; entry 0 when the list is shorter. The list must not be empty.
    const AIExplosion& GetCurrentExplosion() const;
};

}  // namespace Corvane::Config

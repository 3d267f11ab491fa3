#include "Source/Config/AI.h"

namespace Corvane::Config {

using namespace Core::Config;

AI::AI(bool detectGameEventsEnabled, const std::string& model, unsigned int preferedAdapter,
       unsigned int effectIntensity, const std::string& mapping, bool effectUseAverage, unsigned int detectFPS,
       const Explosions& explosions) {
    AddScalar<bool>("DetectGameEventsEnabled", detectGameEventsEnabled);
    AddScalar<std::string>("Model", model);
    AddScalar<unsigned int>("PreferedAdapter", preferedAdapter, MinimumSigned(0));
    AddScalar<unsigned int>("EffectIntensity", effectIntensity, BetweenSigned(0, 1));
    AddScalar<std::string>("Mapping", mapping);
    AddScalar<bool>("EffectUseAverage", effectUseAverage);
    AddScalar<unsigned int>("DetectFPS", detectFPS, BetweenSigned(0, 60));
    AddClone("Explosions", explosions);
}

const AIExplosion& AI::GetCurrentExplosion() const {
    const Explosions& explosions = GetExplosions();
    const unsigned int intensity = GetEffectIntensity();
    return explosions[intensity < explosions.Size() ? intensity : 0];
}

}  // namespace Corvane::Config

#include "Source/Config/MusicPreset.h"

#include <cfloat>

namespace Core::Config {

Validator<float> ZeroToOne() {
    return Between<float>(0.0f, 1.0f);
}

Validator<float> ZeroToMax() {
    return Between<float>(0.0f, FLT_MAX);
}

Validator<float> OneToMax() {
    return Between<float>(1.0f, FLT_MAX);
}

Validator<float> Positive() {
    return Between<float>(FLT_MIN, FLT_MAX);
}

MusicPreset::MusicPreset(const std::string& name, unsigned int shuffleDelay, float alphaLAB, float expansionMin,
                         float bassModLevel, float channelAlphaUp, float channelAlphaDown, float channelShuffleAlpha,
                         float outputGain) {
    AddScalar<std::string>("Name", name);
    AddScalar<float>("Alpha_LAB", alphaLAB, ZeroToOne());
    AddScalar<float>("ExpansionMin", expansionMin);
    AddScalar<float>("BassModLevel", bassModLevel, ZeroToMax());
    AddScalar<float>("ChannelAlphaUp", channelAlphaUp, ZeroToOne());
    AddScalar<float>("ChannelAlphaDown", channelAlphaDown, ZeroToOne());
    AddScalar<float>("ChannelShuffleAlpha", channelShuffleAlpha, ZeroToOne());
    AddScalar<float>("OutputGain", outputGain, ZeroToMax());
    AddScalar<unsigned int>("ShuffleDelay", shuffleDelay);
}

}  // namespace Core::Config

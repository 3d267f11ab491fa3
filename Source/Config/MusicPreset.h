#pragma once

#include "Source/Config/Section.h"

namespace Core::Config {

// One intensity preset of the music mode.
class MusicPreset : public Section {
public:
    // Empty name, every number 0: the element prototype of preset lists.
    MusicPreset() : MusicPreset("", 0, 0, 0, 0, 0, 0, 0, 0) {}
    MusicPreset(const std::string& name, unsigned int shuffleDelay, float alphaLAB, float expansionMin,
                float bassModLevel, float channelAlphaUp, float channelAlphaDown, float channelShuffleAlpha,
                float outputGain);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<MusicPreset>(*this); }

    CORVANE_CONFIG_ACCESSORS(std::string, Name)
    CORVANE_CONFIG_ACCESSORS(float, Alpha_LAB)
    CORVANE_CONFIG_ACCESSORS(float, ExpansionMin)
    CORVANE_CONFIG_ACCESSORS(float, BassModLevel)
    CORVANE_CONFIG_ACCESSORS(float, ChannelAlphaUp)
    CORVANE_CONFIG_ACCESSORS(float, ChannelAlphaDown)
    CORVANE_CONFIG_ACCESSORS(float, ChannelShuffleAlpha)
    CORVANE_CONFIG_ACCESSORS(float, OutputGain)
    CORVANE_CONFIG_ACCESSORS(unsigned int, ShuffleDelay)
};

// The float ranges of the music settings.
Validator<float> ZeroToOne();
Validator<float> ZeroToMax();
Validator<float> OneToMax();
Validator<float> Positive();

}  // namespace Core::Config

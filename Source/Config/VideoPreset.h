#pragma once

#include "Source/Config/Section.h"

namespace Core::Config {

// One intensity preset of the video or games mode. Its name never changes; any change of program
// version brings back the built-in values.
class VideoPreset : public Section {
public:
    // Empty name, threshold 0, both alphas 0: the element prototype of preset lists.
    VideoPreset() : VideoPreset("", 0, 0, 0) {}
    VideoPreset(const std::string& name, unsigned int colorsCompareTreshold, float alphaAB, float alphaL);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<VideoPreset>(*this); }
    void FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                  const std::string& programVersion) override;

    CORVANE_CONFIG_ACCESSORS(std::string, Name)
    CORVANE_CONFIG_ACCESSORS(float, Alpha_AB)
    CORVANE_CONFIG_ACCESSORS(float, Alpha_L)
    CORVANE_CONFIG_ACCESSORS(unsigned int, ColorsCompareTreshold)
};

}  // namespace Core::Config

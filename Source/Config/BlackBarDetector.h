#pragma once

#include "Source/Config/Section.h"

namespace Core::Config {

// The letterbox detection settings.
class BlackBarDetector : public Section {
public:
    BlackBarDetector(unsigned int historySize, unsigned int colorThreshold, float leftOffsetRatio,
                     float rightOffsetRatio, float topOffsetRatio, float bottomOffsetRatio, float rowSizeRatio);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<BlackBarDetector>(*this); }
    // Versions 1.1 to 1.5 wrote a row-size ratio of another meaning: it is dropped on reading.
    void FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                  const std::string& programVersion) override;

    CORVANE_CONFIG_ACCESSORS(unsigned int, HistorySize)
    CORVANE_CONFIG_ACCESSORS(unsigned int, ColorThreshold)
    CORVANE_CONFIG_ACCESSORS(float, LeftOffsetRatio)
    CORVANE_CONFIG_ACCESSORS(float, RightOffsetRatio)
    CORVANE_CONFIG_ACCESSORS(float, TopOffsetRatio)
    CORVANE_CONFIG_ACCESSORS(float, BottomOffsetRatio)
    CORVANE_CONFIG_ACCESSORS(float, RowSizeRatio)
};

}  // namespace Core::Config

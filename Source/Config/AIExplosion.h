#pragma once

#include "Source/Config/List.h"
#include "Source/Config/LogisticFunction.h"
#include "Source/Config/QirArea.h"

namespace Corvane::Config {

// The tuning of the explosion effect for one intensity. Every float is clamped into [0, 1].
class AIExplosion : public Core::Config::Section {
public:
    // Every number 0, empty area lists, curve (0, 0, 0): the element prototype of the list.
    AIExplosion();
    AIExplosion(float alphaDecay, float sizeAlphaImpact, float accuracyAlphaImpact, float alphaAB, float alphaL,
                const Core::Config::List<Core::Config::QirArea>& areas,
                const Core::Config::List<Core::Config::QirArea>& alternateAreas, int areasIdxToCheckForEmpty,
                float relativeSizeThreshold, const LogisticFunction& alphaLogistic, float lowBrightnessThresholdScale,
                float highBrightnessThresholdScale, float inclusionAreaThreshold);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<AIExplosion>(*this); }

    CORVANE_CONFIG_ACCESSORS(float, AlphaDecay)
    CORVANE_CONFIG_ACCESSORS(float, SizeAlphaImpact)
    CORVANE_CONFIG_ACCESSORS(float, AccuracyAlphaImpact)
    CORVANE_CONFIG_ACCESSORS(float, Alpha_AB)
    CORVANE_CONFIG_ACCESSORS(float, Alpha_L)
    CORVANE_CONFIG_ACCESSORS(int, AreasIdxToCheckForEmpty)
    CORVANE_CONFIG_ACCESSORS(float, RelativeSizeThreshold)
    CORVANE_CONFIG_ACCESSORS(float, LowBrightnessThresholdScale)
    CORVANE_CONFIG_ACCESSORS(float, HighBrightnessThresholdScale)
    CORVANE_CONFIG_ACCESSORS(float, InclusionAreaThreshold)

    using Areas = Core::Config::List<Core::Config::QirArea>;
    Areas& GetAreas() { return GetChildAs<Areas>("Areas"); }
    const Areas& GetAreas() const { return GetChildAs<Areas>("Areas"); }
    Areas& GetAlternateAreas() { return GetChildAs<Areas>("AlternateAreas"); }
    const Areas& GetAlternateAreas() const { return GetChildAs<Areas>("AlternateAreas"); }
    const LogisticFunction& GetAlphaLogistic() const { return GetChildAs<LogisticFunction>("AlphaLogistic"); }
};

}  // namespace Corvane::Config

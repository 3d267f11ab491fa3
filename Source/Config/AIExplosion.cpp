#include "Source/Config/AIExplosion.h"

namespace Corvane::Config {

using namespace Core::Config;

AIExplosion::AIExplosion() : AIExplosion(0, 0, 0, 0, 0, Areas(), Areas(), 0, 0, LogisticFunction(0, 0, 0), 0, 0, 0) {}

AIExplosion::AIExplosion(float alphaDecay, float sizeAlphaImpact, float accuracyAlphaImpact, float alphaAB,
                         float alphaL, const List<QirArea>& areas, const List<QirArea>& alternateAreas,
                         int areasIdxToCheckForEmpty, float relativeSizeThreshold,
                         const LogisticFunction& alphaLogistic, float lowBrightnessThresholdScale,
                         float highBrightnessThresholdScale, float inclusionAreaThreshold) {
    const Validator<float> unit = Between<float>(0.0f, 1.0f);
    AddScalar<float>("AlphaDecay", alphaDecay, unit);
    AddScalar<float>("SizeAlphaImpact", sizeAlphaImpact, unit);
    AddScalar<float>("AccuracyAlphaImpact", accuracyAlphaImpact, unit);
    AddScalar<float>("Alpha_AB", alphaAB, unit);
    AddScalar<float>("Alpha_L", alphaL, unit);
    AddClone("Areas", areas);
    AddClone("AlternateAreas", alternateAreas);
    AddScalar<int>("AreasIdxToCheckForEmpty", areasIdxToCheckForEmpty);
    AddScalar<float>("RelativeSizeThreshold", relativeSizeThreshold, unit);
    AddClone("AlphaLogistic", alphaLogistic);
    AddScalar<float>("LowBrightnessThresholdScale", lowBrightnessThresholdScale, unit);
    AddScalar<float>("HighBrightnessThresholdScale", highBrightnessThresholdScale, unit);
    AddScalar<float>("InclusionAreaThreshold", inclusionAreaThreshold, unit);
}

}  // namespace Corvane::Config

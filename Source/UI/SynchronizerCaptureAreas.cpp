#include "Source/UI/SynchronizerCaptureAreas.h"

#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"

namespace Corvane {

namespace {

std::vector<DebugArea> ToDebugAreas(const std::vector<Graphics::AnalyzedArea>& areas) {
    std::vector<DebugArea> converted;
    converted.reserve(areas.size());
    for (const Graphics::AnalyzedArea& area : areas) {
        converted.push_back(SynchronizerCaptureAreas::ToDebugArea(area));
    }
    return converted;
}

}  // namespace

SynchronizerCaptureAreas::SynchronizerCaptureAreas(std::shared_ptr<Qir::IGraphicsLightSynchronizer> synchronizer)
    : mSynchronizer(std::move(synchronizer)) {}

void SynchronizerCaptureAreas::CopyAreas(std::vector<DebugArea>& areas,
                                         std::vector<std::vector<DebugArea>>& perDisplay) {
    areas.clear();
    perDisplay.clear();
    if (!mSynchronizer) {
        return;
    }
    std::vector<Graphics::AnalyzedArea> analysed;
    std::vector<std::vector<Graphics::AnalyzedArea>> analysedPerDisplay;
    mSynchronizer->GetAnalysedAreas(analysed, analysedPerDisplay);
    areas = ToDebugAreas(analysed);
    perDisplay.reserve(analysedPerDisplay.size());
    for (const auto& display : analysedPerDisplay) {
        perDisplay.push_back(ToDebugAreas(display));
    }
}

DebugArea SynchronizerCaptureAreas::ToDebugArea(const Graphics::AnalyzedArea& area) {
    DebugArea converted;
    converted.red = area.trimeanColor.r;
    converted.green = area.trimeanColor.g;
    converted.blue = area.trimeanColor.b;
    converted.x0 = area.rect.x1;
    converted.y0 = area.rect.y1;
    converted.x1 = area.rect.x2;
    converted.y1 = area.rect.y2;
    return converted;
}

}  // namespace Corvane

#pragma once

#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <memory>
#include <tuple>
#include <vector>

namespace Graphics {

class IBitmap;

using DisplayFrame = std::tuple<Util::Display, std::shared_ptr<IBitmap>>;

// Colours capture areas that span the bounding box of all displays from the frames of every display.
class IMultiBitmapAnalyzer {
public:
    virtual ~IMultiBitmapAnalyzer() = default;

    virtual void Analyze(const std::vector<DisplayFrame>& displays, std::vector<AnalyzedArea>& areas,
                         TrimeanOptions options) = 0;
    virtual double GetAnalysisRate() = 0;
    virtual void Refresh() = 0;
    virtual void SetMaxSamples(int samples) = 0;
    // The caller's area list changed: rebuild the per-display pieces at the next Analyze.
    virtual void MarkDirty() = 0;
    virtual void GetDisplayAreas(std::vector<std::vector<AnalyzedArea>>& areas) = 0;
};

}  // namespace Graphics

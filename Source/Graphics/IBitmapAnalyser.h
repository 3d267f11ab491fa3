#pragma once

#include "Source/Graphics/AnalysisTypes.h"

#include <memory>
#include <tuple>
#include <vector>

namespace Graphics {

class IBitmap;
struct TrimeanData;

// Turns one bitmap and a list of capture areas into colours.
class IBitmapAnalyser {
public:
    virtual ~IBitmapAnalyser() = default;

    // Analyses every area and stores its colours.
    virtual void Analyze(const std::shared_ptr<IBitmap>& bitmap, std::vector<AnalyzedArea>& areas,
                         TrimeanOptions options) = 0;
    // Adds the samples of area i to data[i]; computes no colour.
    virtual void Analyze(const std::shared_ptr<IBitmap>& bitmap, const std::vector<AnalyzedArea>& areas,
                         TrimeanOptions options, std::vector<std::shared_ptr<TrimeanData>>& data) = 0;
    virtual double GetAnalysisRate() = 0;
    virtual void Refresh() = 0;
    virtual void SetMaxSamples(int samples) = 0;
    virtual int GetMaxSamples() = 0;
    virtual AnalysisResult ComputeTrimean(const std::shared_ptr<TrimeanData>& data) = 0;
    virtual void SetResult(AnalyzedArea& area, const AnalysisResult& result) = 0;
};

}  // namespace Graphics

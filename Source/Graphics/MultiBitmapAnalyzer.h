#pragma once

#include "Source/Graphics/IMultiBitmapAnalyzer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Core {
class ICoreAccess;
}

namespace Graphics {

class IBitmapAnalyser;
class IGraphicsDriver;
struct TrimeanData;

// Splits every area into its pieces on each display, lets one bitmap analyser per display add the
// samples of its pieces into one accumulator per area, and colours each area from everything
// sampled for it. Displays are analysed in parallel when there are several, areas when there is one.
class MultiBitmapAnalyzer : public IMultiBitmapAnalyzer {
public:
    // Makes the bitmap analyser of a display (with letterbox detection); may answer null when the
    // program is shutting down.
    using AnalyserFactory = std::function<std::shared_ptr<IBitmapAnalyser>()>;

    static std::shared_ptr<MultiBitmapAnalyzer> Create(AnalyserFactory createAnalyser,
                                                       const std::shared_ptr<IGraphicsDriver>& driver);

    // The program's analyser: per-display analysers from the core access's settings, rebuilt when
    // the graphics driver reports a display change. Nothing is analysed once the core access is gone.
    static std::shared_ptr<MultiBitmapAnalyzer> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess);

    void Init(AnalyserFactory createAnalyser, const std::shared_ptr<IGraphicsDriver>& driver);

    void Analyze(const std::vector<DisplayFrame>& displays, std::vector<AnalyzedArea>& areas,
                 TrimeanOptions options) override;
    double GetAnalysisRate() override;
    void Refresh() override;
    void SetMaxSamples(int samples) override;
    void MarkDirty() override;
    void GetDisplayAreas(std::vector<std::vector<AnalyzedArea>>& areas) override;

    int GetMaxSamples() const { return mMaxSamples; }

private:
    struct Entry {
        std::vector<AnalyzedArea> pieces;
        std::vector<std::shared_ptr<TrimeanData>> accumulators;
        std::shared_ptr<IBitmapAnalyser> analyser;
    };

    bool NeedsRebuild(const std::vector<DisplayFrame>& displays) const;
    bool Rebuild(const std::vector<DisplayFrame>& displays, const std::vector<AnalyzedArea>& areas);

    AnalyserFactory mCreateAnalyser;
    std::function<bool()> mCoreAccessAlive = [] { return true; };  // a rebuild needs the program
    std::vector<Entry> mEntries;
    std::vector<std::shared_ptr<TrimeanData>> mAccumulators;
    std::vector<std::wstring> mIdentifiers;
    int mMaxSamples = 5000;
    std::shared_ptr<bool> mRebuild = std::make_shared<bool>(true);  // shared with the display callback
    bool mMultiDisplay = false;
};

}  // namespace Graphics

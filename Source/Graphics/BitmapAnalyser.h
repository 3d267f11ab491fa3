#pragma once

#include "Source/Graphics/BitmapAnalyserSettings.h"
#include "Source/Graphics/IBitmapAnalyser.h"
#include "Source/Graphics/TrimeanData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Core {
class ICoreAccess;
}

namespace Graphics {

class IBlackBarDetector;

// Samples every area of a bitmap into per-channel histograms and answers their trimean (Tukey's
// (Q1 + 2 Q2 + Q3) / 4) and mean colours; can first narrow the view to the picture left after
// letterbox detection.
class BitmapAnalyser : public IBitmapAnalyser {
public:
    static std::shared_ptr<BitmapAnalyser> Create(const BitmapAnalyserSettings& settings);
    // The program's analyser: sample budget and letterbox options from the Core settings, the
    // manual capture zone from the core handler. A missing setting throws std::out_of_range.
    static std::shared_ptr<BitmapAnalyser> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                                  bool withBlackBars);
    static BitmapAnalyserSettings SettingsFrom(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                               bool withBlackBars);

    void Init(const BitmapAnalyserSettings& settings);

    void Analyze(const std::shared_ptr<IBitmap>& bitmap, std::vector<AnalyzedArea>& areas,
                 TrimeanOptions options) override;
    void Analyze(const std::shared_ptr<IBitmap>& bitmap, const std::vector<AnalyzedArea>& areas, TrimeanOptions options,
                 std::vector<std::shared_ptr<TrimeanData>>& data) override;
    double GetAnalysisRate() override;
    void Refresh() override;
    void SetMaxSamples(int samples) override;
    int GetMaxSamples() override;
    AnalysisResult ComputeTrimean(const std::shared_ptr<TrimeanData>& data) override;
    void SetResult(AnalyzedArea& area, const AnalysisResult& result) override;

    // Whether work of this many samples is spread over the worker threads. Waking workers costs
    // tens of microseconds and, on a busy machine, milliseconds in the slowest frames, while 5000
    // samples take well under 0.1 ms on one thread: only much larger budgets are split. The
    // colours are the same either way.
    static bool PaysToSplit(std::size_t items, long long samples);

private:
    // One area's place in the view: first pixel, size and sample budget.
    struct AreaWindow {
        const std::uint8_t* origin = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t budget = 0;
        bool tooSmall = true;
    };
    struct ViewPixels {
        const std::uint8_t* first = nullptr;
        std::uint32_t stride = 0;
        int width = 0;
        int height = 0;
        PixelFormat format = PixelFormat::BGRA;
        int bytesPerPixel = 4;
    };

    // Narrows the bitmap's view to the detected picture; answers false when the bitmap could
    // not be locked again.
    bool ApplyLetterbox(const std::shared_ptr<IBitmap>& bitmap, bool relockOnChange);
    bool ViewTooSmall(const ViewPixels& view, std::size_t areaCount) const;
    AreaWindow WindowOf(const ViewPixels& view, const AreaRect& rect) const;

    int mMaxSamples = 5000;
    bool mUseRandomSampling = true;
    bool mAsync = false;
    std::vector<std::shared_ptr<TrimeanData>> mAreaData;
    std::shared_ptr<IBlackBarDetector> mBlackBarDetector;
    std::function<Util::TRect<int>()> mCaptureZone;
    std::vector<AnalysisResult> mResults;  // per-area results of a parallel pass, reused
    std::vector<AreaWindow> mWindows;      // reused
};

}  // namespace Graphics

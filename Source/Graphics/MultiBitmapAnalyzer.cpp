#include "Source/Graphics/MultiBitmapAnalyzer.h"

#include "Source/Graphics/AnalysisWorkers.h"
#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/IBitmapAnalyser.h"
#include "Source/Graphics/IGraphicsDriver.h"
#include "Source/Graphics/TrimeanData.h"
#include "Source/Platform/ICoreAccess.h"

#include <algorithm>
#include <atomic>

namespace Graphics {

std::shared_ptr<MultiBitmapAnalyzer> MultiBitmapAnalyzer::Create(AnalyserFactory createAnalyser,
                                                                 const std::shared_ptr<IGraphicsDriver>& driver) {
    auto analyzer = std::make_shared<MultiBitmapAnalyzer>();
    analyzer->Init(std::move(createAnalyser), driver);
    return analyzer;
}

std::shared_ptr<MultiBitmapAnalyzer> MultiBitmapAnalyzer::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    std::weak_ptr<Core::ICoreAccess> weakAccess = coreAccess;
    auto analyzer = Create(
        [weakAccess]() -> std::shared_ptr<IBitmapAnalyser> {
            auto access = weakAccess.lock();
            return access ? BitmapAnalyser::Create(access, true) : nullptr;
        },
        coreAccess->GetGraphicsDriver());
    analyzer->mCoreAccessAlive = [weakAccess] { return !weakAccess.expired(); };
    return analyzer;
}

void MultiBitmapAnalyzer::Init(AnalyserFactory createAnalyser, const std::shared_ptr<IGraphicsDriver>& driver) {
    mCreateAnalyser = std::move(createAnalyser);
    if (driver) {
        // The callback outlives nothing it touches: it only raises the shared flag.
        std::weak_ptr<bool> rebuild = mRebuild;
        driver->AddDisplayChangedCallback([rebuild] {
            if (auto flag = rebuild.lock()) {
                std::atomic_ref<bool>(*flag).store(true);
            }
        });
    }
}

double MultiBitmapAnalyzer::GetAnalysisRate() {
    return 0.0;
}

void MultiBitmapAnalyzer::Refresh() {}

void MultiBitmapAnalyzer::SetMaxSamples(int samples) {
    mMaxSamples = samples;
    for (auto& entry : mEntries) {
        entry.analyser->SetMaxSamples(samples);
    }
}

void MultiBitmapAnalyzer::MarkDirty() {
    std::atomic_ref<bool>(*mRebuild).store(true);
}

void MultiBitmapAnalyzer::GetDisplayAreas(std::vector<std::vector<AnalyzedArea>>& areas) {
    areas.resize(mEntries.size());
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        areas[i] = mEntries[i].pieces;
    }
}

bool MultiBitmapAnalyzer::NeedsRebuild(const std::vector<DisplayFrame>& displays) const {
    if (displays.size() != mIdentifiers.size()) {
        return true;
    }
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (std::get<0>(displays[i]).identifier != mIdentifiers[i]) {
            return true;
        }
    }
    return false;
}

bool MultiBitmapAnalyzer::Rebuild(const std::vector<DisplayFrame>& displays, const std::vector<AnalyzedArea>& areas) {
    if (!mCreateAnalyser || !mCoreAccessAlive()) {
        return false;
    }
    mIdentifiers.clear();
    while (mEntries.size() < displays.size()) {
        auto analyser = mCreateAnalyser();
        if (!analyser) {
            return false;
        }
        analyser->SetMaxSamples(mMaxSamples);
        mEntries.push_back(Entry{{}, {}, std::move(analyser)});
    }
    while (mAccumulators.size() < areas.size()) {
        mAccumulators.push_back(std::make_shared<TrimeanData>());
    }
    if (displays.empty()) {
        return true;
    }
    int minX = std::get<0>(displays[0]).bounds.x1;
    int minY = std::get<0>(displays[0]).bounds.y1;
    int maxX = std::get<0>(displays[0]).bounds.x2;
    int maxY = std::get<0>(displays[0]).bounds.y2;
    for (const auto& frame : displays) {
        const auto& bounds = std::get<0>(frame).bounds;
        minX = std::min(minX, bounds.x1);
        minY = std::min(minY, bounds.y1);
        maxX = std::max(maxX, bounds.x2);
        maxY = std::max(maxY, bounds.y2);
    }
    const auto totalWidth = static_cast<float>(maxX - minX);
    const auto totalHeight = static_cast<float>(maxY - minY);
    for (std::size_t d = 0; d < displays.size(); ++d) {
        const Util::Display& display = std::get<0>(displays[d]);
        Entry& entry = mEntries[d];
        entry.pieces.clear();
        entry.accumulators.clear();
        mIdentifiers.push_back(display.identifier);
        const float dx1 = static_cast<float>(display.bounds.x1 - minX) / totalWidth;
        const float dy1 = static_cast<float>(display.bounds.y1 - minY) / totalHeight;
        const float dx2 = dx1 + static_cast<float>(display.bounds.Width()) / totalWidth;
        const float dy2 = dy1 + static_cast<float>(display.bounds.Height()) / totalHeight;
        for (std::size_t a = 0; a < areas.size(); ++a) {
            const AreaRect& r = areas[a].rect;
            if (r.x1 > dx2 || dx1 > r.x2 || r.y1 > dy2 || dy1 > r.y2) {
                continue;
            }
            AreaRect piece;
            piece.x1 = (std::max(r.x1, dx1) - dx1) / (dx2 - dx1);
            piece.y1 = (std::max(r.y1, dy1) - dy1) / (dy2 - dy1);
            piece.x2 = (std::min(r.x2, dx2) - dx1) / (dx2 - dx1);
            piece.y2 = (std::min(r.y2, dy2) - dy1) / (dy2 - dy1);
            entry.pieces.emplace_back(piece);
            entry.accumulators.push_back(mAccumulators[a]);
        }
    }
    return true;
}

void MultiBitmapAnalyzer::Analyze(const std::vector<DisplayFrame>& displays, std::vector<AnalyzedArea>& areas,
                                  TrimeanOptions options) {
    if (NeedsRebuild(displays)) {
        MarkDirty();
    }
    if (std::atomic_ref<bool>(*mRebuild).load()) {
        if (!Rebuild(displays, areas)) {
            return;
        }
        std::atomic_ref<bool>(*mRebuild).store(false);
    }
    mMultiDisplay = displays.size() >= 2;
    for (std::size_t a = 0; a < areas.size() && a < mAccumulators.size(); ++a) {
        mAccumulators[a]->Zero();
    }

    const TrimeanOptions perDisplay{options.useRandomSampling, displays.size() < 2};
    auto analyseDisplay = [&](std::size_t d) {
        const auto& bitmap = std::get<1>(displays[d]);
        if (!bitmap || !bitmap->IsValid()) {
            return;
        }
        Entry& entry = mEntries[d];
        entry.analyser->Analyze(bitmap, entry.pieces, perDisplay, entry.accumulators);
    };
    if (mMultiDisplay && BitmapAnalyser::PaysToSplit(displays.size(), static_cast<long long>(mMaxSamples) *
                                                                          static_cast<long long>(displays.size()))) {
        AnalysisWorkers::Shared().Run(displays.size(), analyseDisplay);
    } else {
        for (std::size_t d = 0; d < displays.size(); ++d) {
            analyseDisplay(d);
        }
    }

    std::size_t lastValid = displays.size();
    for (std::size_t d = displays.size(); d-- > 0;) {
        const auto& bitmap = std::get<1>(displays[d]);
        if (bitmap && bitmap->IsValid()) {
            lastValid = d;
            break;
        }
    }
    if (lastValid == displays.size()) {
        return;
    }
    const auto& analyser = mEntries[lastValid].analyser;
    const auto format = std::get<1>(displays[lastValid])->GetPixelFormat();
    const PixelFormatDescriptor descriptor = PixelFormatDescriptor::For(format);
    for (std::size_t a = 0; a < areas.size() && a < mAccumulators.size(); ++a) {
        mAccumulators[a]->descriptor = descriptor;
        analyser->SetResult(areas[a], analyser->ComputeTrimean(mAccumulators[a]));
        mAccumulators[a]->ClearCounts();
    }
}

}  // namespace Graphics

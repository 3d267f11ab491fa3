#include "Source/Graphics/BitmapAnalyser.h"

#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Graphics/AnalysisWorkers.h"
#include "Source/Graphics/BlackBarDetector.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/IPixelFilter.h"
#include "Source/Graphics/PixelSampler.h"
#include "Source/Graphics/TrimeanData.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/ICoreHandler.h"
#include "Source/Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Graphics {
namespace {

const AnalysisResult kBlackResult{Color{0, 0, 0, 0, 8}, Color{0, 0, 0, 0, 8}};

// A coordinate that is not a number (an area computed from an empty display) counts as 0, so the
// area comes out empty instead of turning into an out-of-range pixel position.
float Coordinate(float value) {
    return std::isnan(value) ? 0.0f : value;
}

AreaRect LimitedToView(const AreaRect& rect) {
    AreaRect limited;
    limited.x1 = std::clamp(Coordinate(rect.x1), 0.0f, 1.0f);
    limited.y1 = std::clamp(Coordinate(rect.y1), 0.0f, 1.0f);
    limited.x2 = std::clamp(Coordinate(rect.x2), limited.x1, 1.0f);
    limited.y2 = std::clamp(Coordinate(rect.y2), limited.y1, 1.0f);
    return limited;
}

AreaColor Normalised(const Color& color) {
    const float scale = color.bitDepth == 8 ? 255.0f : 1023.0f;
    return AreaColor{static_cast<float>(color.r) / scale, static_cast<float>(color.g) / scale,
                     static_cast<float>(color.b) / scale, static_cast<float>(color.a) / scale, 1};
}

struct SampleTotals {
    std::uint32_t sums[3] = {0, 0, 0};
    std::uint32_t samples = 0;
};

// Reads the pixels the sampler picks inside one area and counts those `reject` keeps into
// `histogram` and the totals. The masks, shifts and totals are locals and the channels' counters
// are declared apart, so that the compiler need not assume that a count changes them and keeps
// them in registers across the samples.
template <typename Reject>
SampleTotals CountSamplesWith(const std::uint8_t* origin, std::uint32_t stride, std::uint32_t width,
                              std::uint32_t height, std::uint32_t budget, bool random, const PixelFormatDescriptor& d,
                              Reject reject, std::uint32_t (*histogram)[1024]) {
    std::uint32_t* __restrict reds = histogram[0];
    std::uint32_t* __restrict greens = histogram[1];
    std::uint32_t* __restrict blues = histogram[2];
    const auto redMask = static_cast<std::uint32_t>(d.redMask);
    const auto greenMask = static_cast<std::uint32_t>(d.greenMask);
    const auto blueMask = static_cast<std::uint32_t>(d.blueMask);
    const auto redShift = static_cast<std::uint32_t>(d.redShift);
    const auto greenShift = static_cast<std::uint32_t>(d.greenShift);
    const auto blueShift = static_cast<std::uint32_t>(d.blueShift);
    std::uint32_t redSum = 0;
    std::uint32_t greenSum = 0;
    std::uint32_t blueSum = 0;
    std::uint32_t samples = 0;
    auto pixelAt = [origin, stride](unsigned x, unsigned y) {
        return origin + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
    };
    auto count = [&](unsigned x, unsigned y) {
        std::uint32_t word;
        std::memcpy(&word, pixelAt(x, y), 4);
        const std::uint32_t red = (word & redMask) >> redShift;
        const std::uint32_t green = (word & greenMask) >> greenShift;
        const std::uint32_t blue = (word & blueMask) >> blueShift;
        if (reject(red, green, blue)) {
            return;
        }
        ++reds[red & 1023];
        ++greens[green & 1023];
        ++blues[blue & 1023];
        redSum += red;
        greenSum += green;
        blueSum += blue;
        ++samples;
    };
    PixelSampler sampler;
    sampler.Init(random, width, height, budget);
    if (random) {
        unsigned x = 0;
        unsigned y = 0;
        unsigned n = 0;
        while (sampler.NextRandom(x, y, n)) {
            count(x, y);
        }
    } else {
        // The order of the samples does not change the totals: memory order is the fast one.
        sampler.VisitGridByRows([&](unsigned x, unsigned y, unsigned yAhead) {
            __builtin_prefetch(pixelAt(x, yAhead));
            count(x, y);
        });
    }
    return SampleTotals{{redSum, greenSum, blueSum}, samples};
}

// CountSamplesWith the filter, or without any call per sample when there is none.
SampleTotals CountSamples(const std::uint8_t* origin, std::uint32_t stride, std::uint32_t width, std::uint32_t height,
                          std::uint32_t budget, bool random, const PixelFormatDescriptor& d, IPixelFilter* filter,
                          std::uint32_t (*histogram)[1024]) {
    if (filter == nullptr) {
        return CountSamplesWith(
            origin, stride, width, height, budget, random, d,
            [](std::uint32_t, std::uint32_t, std::uint32_t) { return false; }, histogram);
    }
    return CountSamplesWith(
        origin, stride, width, height, budget, random, d,
        [filter](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return filter->Reject(r, g, b); }, histogram);
}

// The histogram levels, from 0, that a channel of the format can reach.
std::uint32_t LevelsReached(const PixelFormatDescriptor& d) {
    // A channel's value has no bit its shifted mask has not, so it is at most the shifted mask.
    auto highest = [](std::int32_t mask, std::int32_t shift) {
        return (static_cast<std::uint32_t>(mask) >> shift) & 1023u;
    };
    return std::max(
               {highest(d.redMask, d.redShift), highest(d.greenMask, d.greenShift), highest(d.blueMask, d.blueShift)}) +
           1;
}

// Reads the sampled pixels of one area into an accumulator that only this call adds into.
void SampleInto(const std::uint8_t* origin, std::uint32_t stride, std::uint32_t width, std::uint32_t height,
                std::uint32_t budget, bool random, const PixelFormatDescriptor& d, IPixelFilter* filter,
                TrimeanData& data) {
    data.levelsInUse = std::max(data.levelsInUse, LevelsReached(d));
    const SampleTotals totals = CountSamples(origin, stride, width, height, budget, random, d, filter, data.histogram);
    for (int channel = 0; channel < 3; ++channel) {
        data.sum[channel] += totals.sums[channel];
    }
    data.count += totals.samples;
}

// Reads the sampled pixels of one area into an accumulator that other analyses may add into at
// the same time (an area that spans displays analysed in parallel): they take turns on the
// accumulator's lock. Two analyses of one area at once are rare, so counting straight into the
// accumulator costs less than counting apart and adding the counts.
void SampleIntoShared(const std::uint8_t* origin, std::uint32_t stride, std::uint32_t width, std::uint32_t height,
                      std::uint32_t budget, bool random, const PixelFormatDescriptor& d, IPixelFilter* filter,
                      TrimeanData& data) {
    const std::lock_guard<std::mutex> lock(data.addLock);
    SampleInto(origin, stride, width, height, budget, random, d, filter, data);
}

}  // namespace

bool BitmapAnalyser::PaysToSplit(std::size_t items, long long samples) {
    constexpr long long kSamplesWorthSplitting = 40000;
    return items >= 2 && samples >= kSamplesWorthSplitting;
}

std::shared_ptr<BitmapAnalyser> BitmapAnalyser::Create(const BitmapAnalyserSettings& settings) {
    auto analyser = std::make_shared<BitmapAnalyser>();
    analyser->Init(settings);
    return analyser;
}

BitmapAnalyserSettings BitmapAnalyser::SettingsFrom(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                                    bool withBlackBars) {
    BitmapAnalyserSettings settings;
    std::weak_ptr<Core::ICoreHandler> handler = coreAccess->GetCoreHandler();
    settings.captureZone = [handler]() -> Util::TRect<int> {
        if (auto locked = handler.lock()) {
            return locked->GetCaptureZone();
        }
        return {};
    };
    const auto configuration = coreAccess->GetConfiguration();
    auto& core = configuration->GetCoreConfig();
    const auto& budgets = core.GetTrimeanMaxSamples();
    const unsigned index = core.GetTrimeanSamplesDefault();
    if (index >= budgets.Size()) {
        throw std::out_of_range("TrimeanSamplesDefault beyond TrimeanMaxSamples");
    }
    settings.maxSamples = static_cast<int>(budgets[index].Get());
    if (withBlackBars) {
        const auto& bars = core.GetBlackBarDetector();
        settings.blackBars =
            BlackBarDetectorOptions{bars.GetHistorySize(),      bars.GetColorThreshold(), bars.GetLeftOffsetRatio(),
                                    bars.GetRightOffsetRatio(), bars.GetTopOffsetRatio(), bars.GetBottomOffsetRatio(),
                                    bars.GetRowSizeRatio()};
    }
    return settings;
}

std::shared_ptr<BitmapAnalyser> BitmapAnalyser::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                                       bool withBlackBars) {
    return Create(SettingsFrom(coreAccess, withBlackBars));
}

void BitmapAnalyser::Init(const BitmapAnalyserSettings& settings) {
    mCaptureZone = settings.captureZone;
    SetMaxSamples(settings.maxSamples);
    if (settings.blackBars) {
        mBlackBarDetector = BlackBarDetector::Create(*settings.blackBars);
    }
}

double BitmapAnalyser::GetAnalysisRate() {
    return 0.0;
}

void BitmapAnalyser::Refresh() {}

void BitmapAnalyser::SetMaxSamples(int samples) {
    if (samples != mMaxSamples) {
        mMaxSamples = samples == 0 ? 1 : samples;
    }
}

int BitmapAnalyser::GetMaxSamples() {
    return mMaxSamples;
}

bool BitmapAnalyser::ApplyLetterbox(const std::shared_ptr<IBitmap>& bitmap, bool relockOnChange) {
    if (!mBlackBarDetector) {
        return true;
    }
    if (mCaptureZone) {
        const Util::TRect<int> zone = mCaptureZone();
        if (zone.Width() * zone.Height() != 0) {
            return true;
        }
    }
    Util::TRect<int> picture{0, 0, 0, 0};
    mBlackBarDetector->Detect(bitmap, picture);
    if (!relockOnChange) {
        bitmap->SetView(picture);
        return true;
    }
    if (picture == bitmap->GetView()) {
        return true;
    }
    bitmap->Unlock();
    bitmap->SetView(picture);
    return bitmap->Lock();
}

bool BitmapAnalyser::ViewTooSmall(const ViewPixels& view, std::size_t areaCount) const {
    const auto minimum = static_cast<long long>(3 * areaCount);
    if (view.width < minimum || view.height < minimum) {
        Util::Log("Trying to analyze a bitmap with a view too small: w:%u h:%u\n", static_cast<unsigned>(view.width),
                  static_cast<unsigned>(view.height));
        return true;
    }
    return false;
}

BitmapAnalyser::AreaWindow BitmapAnalyser::WindowOf(const ViewPixels& view, const AreaRect& areaRect) const {
    const AreaRect rect = LimitedToView(areaRect);
    const float viewWidth = static_cast<float>(view.width);
    const float viewHeight = static_cast<float>(view.height);
    AreaWindow window;
    const auto left = static_cast<int>(rect.x1 * viewWidth);
    const auto top = static_cast<int>(rect.y1 * viewHeight);
    const int width = std::min(static_cast<int>((rect.x2 - rect.x1) * viewWidth), view.width - left);
    const int height = std::min(static_cast<int>((rect.y2 - rect.y1) * viewHeight), view.height - top);
    if (width < 3 || height < 3) {
        return window;
    }
    const float share = static_cast<float>(width * height) / static_cast<float>(view.width * view.height);
    const auto viewShare = static_cast<long long>(static_cast<float>(mMaxSamples) * share);
    const long long interior = static_cast<long long>(width - 2) * (height - 2);
    window.budget = static_cast<std::uint32_t>(std::max(0LL, std::min(interior, viewShare)));
    window.width = static_cast<std::uint32_t>(width);
    window.height = static_cast<std::uint32_t>(height);
    window.origin = view.first + static_cast<std::size_t>(top) * view.stride +
                    static_cast<std::size_t>(left) * static_cast<std::size_t>(view.bytesPerPixel);
    window.tooSmall = false;
    return window;
}

void BitmapAnalyser::Analyze(const std::shared_ptr<IBitmap>& bitmap, std::vector<AnalyzedArea>& areas,
                             TrimeanOptions options) {
    const bool wasLocked = bitmap->IsLocked();
    if (!wasLocked && !bitmap->Lock()) {
        return;
    }
    ApplyLetterbox(bitmap, false);
    mUseRandomSampling = options.useRandomSampling;
    mAsync = options.async;

    ViewPixels view;
    view.first = bitmap->GetPixels(view.stride, view.width, view.height, view.format, view.bytesPerPixel);
    if (view.first && !ViewTooSmall(view, areas.size())) {
        if (mAreaData.size() < areas.size()) {
            mAreaData.resize(areas.size());
        }
        mWindows.resize(areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i) {
            mWindows[i] = WindowOf(view, areas[i].rect);
            if (!mAreaData[i]) {
                mAreaData[i] = std::make_shared<TrimeanData>();
            }
        }
        const PixelFormatDescriptor descriptor = PixelFormatDescriptor::For(view.format);
        auto analyseArea = [&](std::size_t i) -> AnalysisResult {
            if (mWindows[i].tooSmall) {
                return kBlackResult;
            }
            TrimeanData& data = *mAreaData[i];
            data.Zero();
            data.descriptor = descriptor;
            SampleInto(mWindows[i].origin, view.stride, mWindows[i].width, mWindows[i].height, mWindows[i].budget,
                       mUseRandomSampling, descriptor, areas[i].pixelFilter.get(), data);
            const AnalysisResult result = ComputeTrimean(mAreaData[i]);
            data.ClearCounts();
            return result;
        };
        if (mAsync && PaysToSplit(areas.size(), mMaxSamples)) {
            mResults.resize(areas.size());
            auto job = [&](std::size_t i) { mResults[i] = analyseArea(i); };
            AnalysisWorkers::Shared().Run(areas.size(), job);
            for (std::size_t i = 0; i < areas.size(); ++i) {
                SetResult(areas[i], mResults[i]);
            }
        } else {
            for (std::size_t i = 0; i < areas.size(); ++i) {
                SetResult(areas[i], analyseArea(i));
            }
        }
    }
    if (!wasLocked) {
        bitmap->Unlock();
    }
}

void BitmapAnalyser::Analyze(const std::shared_ptr<IBitmap>& bitmap, const std::vector<AnalyzedArea>& areas,
                             TrimeanOptions options, std::vector<std::shared_ptr<TrimeanData>>& data) {
    if (data.size() != areas.size()) {
        return;
    }
    if (!bitmap->Lock()) {
        return;
    }
    if (!ApplyLetterbox(bitmap, true)) {
        return;
    }
    mUseRandomSampling = options.useRandomSampling;
    mAsync = options.async;

    ViewPixels view;
    view.first = bitmap->GetPixels(view.stride, view.width, view.height, view.format, view.bytesPerPixel);
    if (!view.first || ViewTooSmall(view, areas.size())) {
        bitmap->Unlock();
        return;
    }
    mWindows.resize(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        mWindows[i] = WindowOf(view, areas[i].rect);
    }
    const PixelFormatDescriptor descriptor = PixelFormatDescriptor::For(view.format);
    auto job = [&](std::size_t i) {
        const AreaWindow& window = mWindows[i];
        if (window.tooSmall || !data[i]) {
            return;
        }
        SampleIntoShared(window.origin, view.stride, window.width, window.height, window.budget, mUseRandomSampling,
                         descriptor, nullptr, *data[i]);
    };
    if (mAsync && PaysToSplit(areas.size(), mMaxSamples)) {
        AnalysisWorkers::Shared().Run(areas.size(), job);
    } else {
        for (std::size_t i = 0; i < areas.size(); ++i) {
            job(i);
        }
    }
    bitmap->Unlock();
}

AnalysisResult BitmapAnalyser::ComputeTrimean(const std::shared_ptr<TrimeanData>& data) {
    const TrimeanData& d = *data;
    const std::uint32_t n = d.count;
    if (n == 0) {
        return kBlackResult;
    }
    const std::uint32_t ranks[3] = {static_cast<std::uint32_t>(static_cast<float>(n) * 0.25f),
                                    static_cast<std::uint32_t>(static_cast<float>(n) * 0.5f),
                                    static_cast<std::uint32_t>(static_cast<float>(n) * 0.75f)};
    const int levels = d.descriptor.levels > 0 && d.descriptor.levels <= 1024 ? d.descriptor.levels : 1024;
    const bool even = n % 2 == 0;
    std::uint32_t trimean[3];
    for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t* bins = d.histogram[channel];
        std::uint32_t quantile[3] = {0, 0, 0};
        int found = 0;
        std::uint32_t cumulative = 0;
        int lastFilled = -1;  // nearest lower bin holding a sample
        for (int bin = 0; bin < levels && found < 3; ++bin) {
            const std::uint32_t below = cumulative;
            cumulative += bins[bin];
            while (found < 3 && cumulative >= ranks[found] + 1) {
                std::uint32_t index = static_cast<std::uint32_t>(bin);
                if (even && below >= ranks[found]) {
                    const std::uint32_t previous = lastFilled >= 0 ? static_cast<std::uint32_t>(lastFilled) : 0;
                    index = (index + previous) / 2;
                }
                quantile[found++] = index;
            }
            if (bins[bin] != 0) {
                lastFilled = bin;
            }
        }
        const float combined = static_cast<float>((2 * quantile[1] + quantile[0]) + quantile[2]);
        trimean[channel] = static_cast<std::uint32_t>(combined * 0.25f + 0.5f);
    }
    const auto depth = static_cast<std::uint32_t>(d.descriptor.bitDepth);
    return {Color{trimean[0], trimean[1], trimean[2], 0, depth},
            Color{d.sum[0] / n, d.sum[1] / n, d.sum[2] / n, 0, depth}};
}

void BitmapAnalyser::SetResult(AnalyzedArea& area, const AnalysisResult& result) {
    area.previousTrimeanColor = area.trimeanColor;
    area.trimeanColor = Normalised(std::get<0>(result));
    area.previousMeanColor = area.meanColor;
    area.meanColor = Normalised(std::get<1>(result));
}

}  // namespace Graphics

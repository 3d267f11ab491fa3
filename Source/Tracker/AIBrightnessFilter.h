#pragma once

#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Graphics/IPixelFilter.h"

#include <cstdint>
#include <memory>

namespace Graphics {
class IBitmap;
}

namespace Corvane {

// Leaves out of an explosion area's colour measurement the pixels whose brightness lies inside a
// band of the area's own brightness range (by default its upper middle), so that the colour comes
// from the flash's core and the dark surroundings rather than from the smoke in between.
class AIBrightnessFilter : public Graphics::IPixelFilter {
public:
    AIBrightnessFilter(float lowScale, float highScale);

    // Measures the band on a grid sample of the area (the bitmap is locked by the caller).
    void Init(const std::shared_ptr<Graphics::IBitmap>& bitmap, const Graphics::AnalyzedArea& area,
              uint32_t maxSamples);
    // True (left out) when the pixel's brightness lies inside the band.
    bool Reject(unsigned red, unsigned green, unsigned blue) override;

    uint32_t GetLow() const { return mLow; }
    uint32_t GetHigh() const { return mHigh; }

private:
    float mLowScale;
    float mHighScale;
    uint32_t mLow = 0;
    uint32_t mHigh = 255;
};

}  // namespace Corvane

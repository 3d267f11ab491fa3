#pragma once

#include "Source/UI/ICaptureDebugSources.h"

#include <memory>
#include <vector>

namespace Graphics {
struct AnalyzedArea;
}
namespace Qir {
class IGraphicsLightSynchronizer;
}

namespace Corvane {

// The graphics light synchroniser's capture areas as the capture debug view draws them: each
// area's analysed (trimean) colour and its rectangle.
class SynchronizerCaptureAreas : public ICaptureAreaSource {
public:
    explicit SynchronizerCaptureAreas(std::shared_ptr<Qir::IGraphicsLightSynchronizer> synchronizer);

    void CopyAreas(std::vector<DebugArea>& areas, std::vector<std::vector<DebugArea>>& perDisplay) override;

    static DebugArea ToDebugArea(const Graphics::AnalyzedArea& area);

private:
    std::shared_ptr<Qir::IGraphicsLightSynchronizer> mSynchronizer;
};

}  // namespace Corvane

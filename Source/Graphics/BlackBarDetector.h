#pragma once

#include "Source/Graphics/BlackBarDetectorOptions.h"
#include "Source/Graphics/IBlackBarDetector.h"

#include <cstdint>
#include <vector>

namespace Graphics {

// Probes one random column from the top edge and one random row from the left edge per frame,
// keeps the last HistorySize probes, and answers the picture left between the median bars
// (bars are assumed symmetric).
class BlackBarDetector : public IBlackBarDetector {
public:
    static std::shared_ptr<BlackBarDetector> Create(const BlackBarDetectorOptions& options);

    void Init(const BlackBarDetectorOptions& options);
    void Detect(const std::shared_ptr<IBitmap>& bitmap, Util::TRect<int>& picture) override;

    const BlackBarDetectorOptions& Options() const { return mOptions; }

private:
    BlackBarDetectorOptions mOptions;
    std::uint32_t mState = 1;
    std::vector<std::int32_t> mTopHistory;
    std::vector<std::int32_t> mLeftHistory;
    std::vector<std::int32_t> mSortedTop;
    std::vector<std::int32_t> mSortedLeft;
    std::uint32_t mCursor = 0;
};

}  // namespace Graphics

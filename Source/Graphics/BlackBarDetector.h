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

    const BlackBarDetectorOptions& Options() const { return options_; }

private:
    BlackBarDetectorOptions options_;
    std::uint32_t state_ = 1;
    std::vector<std::int32_t> topHistory_;
    std::vector<std::int32_t> leftHistory_;
    std::vector<std::int32_t> sortedTop_;
    std::vector<std::int32_t> sortedLeft_;
    std::uint32_t cursor_ = 0;
};

}  // namespace Graphics

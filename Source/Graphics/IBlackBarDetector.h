#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <memory>

namespace Graphics {

class IBitmap;

// Finds letterbox and pillarbox bars; Detect expects a bitmap its caller has locked.
class IBlackBarDetector {
public:
    virtual ~IBlackBarDetector() = default;
    virtual void Detect(const std::shared_ptr<IBitmap>& bitmap, Util::TRect<int>& picture) = 0;
};

}  // namespace Graphics

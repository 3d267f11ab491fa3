#pragma once

#include "Source/Tracker/AIResult.h"

#include <memory>

namespace Graphics {
class IBitmap;
}

namespace Corvane {

// What turns inference results into light: the AI content tracker hands it every finished result
// with the model-input image the result was computed on (GUI thread).
class IAIEffect {
public:
    virtual ~IAIEffect() = default;
    virtual void Apply(AIResult& result, const std::shared_ptr<Graphics::IBitmap>& bitmap) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetIntensity(int32_t intensity) = 0;
};

}  // namespace Corvane

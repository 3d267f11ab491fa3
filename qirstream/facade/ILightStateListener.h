#pragma once

#include "qirstream/model/Light.h"

namespace qirstream {

// Receives, after every rendered frame, a copy of the lights of the streamed group.
class ILightStateListener {
public:
    virtual ~ILightStateListener() = default;
    virtual void OnLightStateUpdated(LightListPtr lights) = 0;
};

} // namespace qirstream

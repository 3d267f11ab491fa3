#pragma once

#include "qirstream/effects/AreaEffect.h"
#include "qirstream/model/Area.h"
#include "qirstream/model/Color.h"

#include <cstdint>
#include <string>

namespace qirstream_demo {

// A band of colour that sweeps across the room from left to right, over and over: an area
// effect whose area moves with an endless position animation. Lights outside the band stay dark.
class AreaSweepEffect : public qirstream::AreaEffect {
public:
    // periodMs: time for one pass from the left edge to the right edge; bandWidth in room units
    // (the room spans -1..1 on the X axis).
    AreaSweepEffect(const std::string& name, uint32_t layer, const qirstream::Color& color, double periodMs,
                    double bandWidth);

    std::string GetTypeName() const override;
    qirstream::AnimationListPtr GetAnimations() override;
    void RenderUpdate() override;

    // Centre of the band on the X axis.
    double GetPosition() const;

private:
    qirstream::AnimationPtr Position;
    double halfWidth_;
    std::shared_ptr<qirstream::Area> band_;  // the one entry of the area list while it holds it
};

}  // namespace qirstream_demo

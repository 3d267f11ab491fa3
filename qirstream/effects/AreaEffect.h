#pragma once

#include "qirstream/effects/ColorAnimationEffect.h"
#include "qirstream/model/IArea.h"

#include <vector>

namespace qirstream {

using AreaList = std::vector<AreaPtr>;
using AreaListPtr = std::shared_ptr<AreaList>;

// Gives its colour to every light inside any of its areas and leaves every
// other light to the lower layers: the effect of one screen area on the video road.
class AreaEffect : public ColorAnimationEffect {
public:
    static const char* const AreasKey; // "Areas"

    AreaEffect(const std::string& name, uint32_t layer, bool opacityBoundToIntensity);
    ~AreaEffect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    Color GetColor(const LightPtr& light) override;
    void RenderUpdate() override {}

    // Appends a copy of the area.
    virtual void AddArea(const IArea& area);
    // Replaces every area by a copy of this one.
    virtual void SetArea(const IArea& area);

    const AreaListPtr& GetAreas() const { return Areas; }

private:
    bool Covers(const Location& position) const;

    AreaListPtr Areas;
};

} // namespace qirstream

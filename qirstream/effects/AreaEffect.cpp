#include "qirstream/effects/AreaEffect.h"

#include "qirstream/model/SerializerHelper.h"

namespace qirstream {

const char* const AreaEffect::AreasKey = "Areas";

AreaEffect::AreaEffect(const std::string& name, uint32_t layer, bool opacityBoundToIntensity)
    : ColorAnimationEffect(name, layer, opacityBoundToIntensity)
    , Areas(std::make_shared<AreaList>())
{
}

void AreaEffect::Serialize(JSONNode* node) const
{
    ColorAnimationEffect::Serialize(node);
    SerializeList(node, AreasKey, Areas);
}

void AreaEffect::Deserialize(const JSONNode* node)
{
    ColorAnimationEffect::Deserialize(node);
    // Elements that build no area are skipped, so every entry answers the area test.
    DeserializeList(node, &Areas, AreasKey);
}

std::string AreaEffect::GetTypeName() const
{
    return "qirstream.AreaEffect";
}

void AreaEffect::AddArea(const IArea& area)
{
    if (AreaPtr copy = area.Clone()) {
        Areas->push_back(std::move(copy));
    }
}

void AreaEffect::SetArea(const IArea& area)
{
    Areas->clear();
    AddArea(area);
}

bool AreaEffect::Covers(const Location& position) const
{
    for (const AreaPtr& area : *Areas) {
        if (area->IsInArea(position)) {
            return true;
        }
    }
    return false;
}

Color AreaEffect::GetColor(const LightPtr& light)
{
    if (!Covers(light->GetPosition())) {
        return Color();
    }
    Color color(R->GetValue(), G->GetValue(), B->GetValue(), A->GetValue());
    ApplyIntensity(color);
    ApplyIntensityAndOpacity(color);
    return color;
}

} // namespace qirstream

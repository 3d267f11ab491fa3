#include "qirstream/effects/ManualEffect.h"

namespace qirstream {

ManualEffect::ManualEffect(const std::string& name, uint32_t layer)
    : Effect(name, layer)
{
}

std::string ManualEffect::GetTypeName() const
{
    return "qirstream.ManualEffect";
}

Color ManualEffect::GetColor(const LightPtr& light)
{
    const auto found = colors_.find(light->GetId());
    if (found == colors_.end()) {
        return Color();
    }
    Color color = found->second;
    ApplyIntensity(color);
    return color;
}

void ManualEffect::SetColor(const std::string& lightId, const Color& color)
{
    colors_.insert_or_assign(lightId, color);
}

} // namespace qirstream

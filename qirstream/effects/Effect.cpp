#include "qirstream/effects/Effect.h"

#include <algorithm>
#include <limits>

namespace qirstream {

const char* const Effect::NameKey = "Name";

Effect::Effect(const std::string& name, uint32_t layer)
    : Name(name)
    , Layer(layer)
{
}

void Effect::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, NameKey, Name);
}

void Effect::Deserialize(const JSONNode* node)
{
    Serializable::Deserialize(node);
    DeserializeValue(node, NameKey, &Name, std::string());
}

void Effect::UpdateGroup(const GroupPtr&) {}

void Effect::Enable()
{
    State = EffectState::Enabled;
}

void Effect::Disable()
{
    State = EffectState::Disabled;
}

bool Effect::IsEnabled() const
{
    return State == EffectState::Enabled;
}

void Effect::ApplyIntensity(Color& color) const
{
    if (!(Intensity >= 0.0)) {
        return;
    }
    const double brightness = color.GetCurrentBrightness();
    const double limit = brightness > 0.0 ? 1.0 / brightness : std::numeric_limits<double>::infinity();
    color.ApplyBrightness(brightness * std::min(Intensity, limit));
    color.Clamp();
}

} // namespace qirstream

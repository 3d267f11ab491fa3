#include "qirstream/effects/Action.h"

#include "qirstream/model/SerializerHelper.h"

#include <cmath>
#include <limits>

namespace qirstream {

const char* const Action::StartPositionKey = "StartPosition";
const char* const Action::EndPositionKey = "EndPosition";
const char* const Action::EffectKey = "Effect";

namespace {

constexpr int64_t Forever = std::numeric_limits<int64_t>::max();

// start + length truncated toward zero, saturated to the 64-bit range.
int64_t end_after(int64_t start, double length)
{
    const double end = std::trunc(static_cast<double>(start) + length);
    if (end >= 9223372036854775808.0) {
        return Forever;
    }
    if (end < -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(end);
}

} // namespace

Action::Action()
    : Action("", 0, nullptr, 0, -1)
{
}

Action::Action(const std::string& name, uint32_t layer, const std::shared_ptr<AnimationEffect>& effect,
               int64_t startPosition, int64_t endPosition)
    : Effect(name, layer)
    , StartPosition(startPosition)
    , EndPosition(endPosition)
    , Player(std::make_shared<ActionPlayer>())
{
    SetEffect(effect);
    State = EffectState::Enabled;
}

void Action::Serialize(JSONNode* node) const
{
    Effect::Serialize(node);
    SerializeValue(node, StartPositionKey, StartPosition);
    if (EndPosition >= 0) {
        SerializeValue(node, EndPositionKey, EndPosition);
    }
    SerializeAttribute(node, EffectKey, WrappedEffect);
}

void Action::Deserialize(const JSONNode* node)
{
    Effect::Deserialize(node);
    // Read in full width: the writer writes positions as 64-bit numbers.
    StartPosition = SerializerHelper::GetInt64(node, StartPositionKey, 0);
    EndPosition = SerializerHelper::GetInt64(node, EndPositionKey, -1);
    SetEffect(DeserializeAttribute<AnimationEffect>(node, EffectKey, WrappedEffect));
}

std::string Action::GetTypeName() const
{
    return "qirstream.Action";
}

void Action::SetEffect(const std::shared_ptr<AnimationEffect>& effect)
{
    WrappedEffect = effect;
    if (WrappedEffect) {
        WrappedEffect->SetPlayer(Player);
        WrappedEffect->Enable();
    }
}

void Action::UpdateGroup(const GroupPtr& group)
{
    if (WrappedEffect) {
        WrappedEffect->UpdateGroup(group);
    }
}

void Action::Render()
{
    if (!Timeline || !WrappedEffect) {
        return;
    }
    Player->SetPosition(Timeline->GetPosition() - StartPosition);
    WrappedEffect->Render();
}

Color Action::GetColor(const LightPtr& light)
{
    Color color = WrappedEffect->GetColor(light);
    ApplyIntensity(color);
    return color;
}

bool Action::IsEnabled() const
{
    if (!Timeline || !WrappedEffect || !WrappedEffect->IsEnabled()) {
        return false;
    }
    return IsActiveAt(Timeline->GetPosition());
}

int64_t Action::GetEffectiveEndPosition() const
{
    if (!WrappedEffect) {
        return 0;
    }
    const double length = WrappedEffect->GetLength();
    if (length == Animation::Endless) {
        return EndPosition > 0 ? EndPosition : Forever;
    }
    if (EndPosition < 0) {
        return end_after(StartPosition, length);
    }
    if (static_cast<double>(EndPosition) - static_cast<double>(StartPosition) > length) {
        return end_after(StartPosition, length);
    }
    return EndPosition;
}

bool Action::IsActiveAt(int64_t position) const
{
    return StartPosition < position && position < GetEffectiveEndPosition();
}

} // namespace qirstream

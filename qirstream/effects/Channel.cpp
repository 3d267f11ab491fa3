#include "qirstream/effects/Channel.h"

#include "qirstream/effects/ColorAnimationEffect.h"
#include "qirstream/effects/ConstantAnimation.h"

namespace qirstream {

const char* const Channel::PositionKey = "Position";

Channel::Channel()
    : Channel(Location(0.0, 0.0, 0.0), std::make_shared<ConstantAnimation>(1.0),
              std::make_shared<ConstantAnimation>(1.0), std::make_shared<ConstantAnimation>(1.0),
              std::make_shared<ConstantAnimation>(1.0))
{
}

Channel::Channel(const Location& position, const AnimationPtr& r, const AnimationPtr& g, const AnimationPtr& b,
                 const AnimationPtr& a)
    : Position(position)
    , R(r)
    , G(g)
    , B(b)
    , A(a)
{
}

void Channel::SetPosition(const Location& position)
{
    Position.SetX(position.GetX());
    Position.SetY(position.GetY());
    Position.SetZ(position.GetZ());
}

void Channel::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    const Location position = Position;
    SerializeAttribute(node, PositionKey, position);
    SerializeAttribute(node, ColorAnimationEffect::RKey, R);
    SerializeAttribute(node, ColorAnimationEffect::GKey, G);
    SerializeAttribute(node, ColorAnimationEffect::BKey, B);
    SerializeAttribute(node, ColorAnimationEffect::AKey, A);
}

void Channel::Deserialize(const JSONNode* node)
{
    Serializable::Deserialize(node);
    if (auto position = DeserializeAttribute<Location>(node, PositionKey, nullptr)) {
        SetPosition(*position);
    }
    R = DeserializeAttribute<Animation>(node, ColorAnimationEffect::RKey, R);
    G = DeserializeAttribute<Animation>(node, ColorAnimationEffect::GKey, G);
    B = DeserializeAttribute<Animation>(node, ColorAnimationEffect::BKey, B);
    A = DeserializeAttribute<Animation>(node, ColorAnimationEffect::AKey, A);
}

std::string Channel::GetTypeName() const
{
    return "qirstream.Channel";
}

} // namespace qirstream

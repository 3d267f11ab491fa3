#include "qirstream/effects/Animation.h"

#include "qirstream/model/SerializerHelper.h"

namespace qirstream {

const char* const Animation::ValueKey = "Value";

void Animation::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
}

void Animation::Deserialize(const JSONNode* node)
{
    Serializable::Deserialize(node);
}

std::string Animation::GetTypeName() const
{
    return {};
}

void Animation::Update()
{
    UpdateValue(Value, Marker);
}

void Animation::Restart()
{
    SetMarker(0.0);
}

double Animation::GetTotalLength() const
{
    return GetLength();
}

bool Animation::IsEndless() const
{
    return GetTotalLength() == Endless;
}

bool Animation::IsPlaying() const
{
    return GetTotalLength() > Marker;
}

double Animation::GetTimeForValue(double) const
{
    return 0.0;
}

void Animation::SetMarker(double marker)
{
    Marker = marker;
    Update();
}

void Animation::SerializeTweenType(JSONNode* node, const std::string& key, TweenType type)
{
    SerializeValue(node, key, TweenTypeToString(type));
}

void Animation::DeserializeTweenType(const JSONNode* node, const std::string& key, TweenType* type,
                                     TweenType defaultType)
{
    std::string name;
    DeserializeValue(node, key, &name, TweenTypeToString(defaultType));
    *type = TweenTypeFromString(name);
}

} // namespace qirstream

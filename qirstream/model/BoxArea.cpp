#include "qirstream/model/BoxArea.h"

namespace qirstream {

const char* const BoxArea::NameKey = "Name";
const char* const BoxArea::InvertedKey = "Inverted";

BoxArea::BoxArea(const Location& nearCorner, const Location& farCorner, const std::string& name, bool inverted)
    : NearCorner(nearCorner)
    , FarCorner(farCorner)
    , Inverted(inverted)
    , Name(name)
{
}

bool BoxArea::IsInArea(const Location& location) const
{
    // Inclusive bounds; any comparison with NaN fails, so NaN is outside.
    const bool inside =
        location.GetX() >= NearCorner.GetX() && location.GetX() <= FarCorner.GetX() &&
        location.GetY() <= NearCorner.GetY() && location.GetY() >= FarCorner.GetY() &&
        (!BoundsDepth() || (location.GetZ() <= NearCorner.GetZ() && location.GetZ() >= FarCorner.GetZ()));
    return inside != Inverted;
}

void BoxArea::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, NameKey, Name);
    SerializeAttribute(node, NearCornerKey(), NearCorner);
    SerializeAttribute(node, FarCornerKey(), FarCorner);
    SerializeValue(node, InvertedKey, Inverted);
}

void BoxArea::Deserialize(const JSONNode* node)
{
    DeserializeValue(node, NameKey, &Name, "");
    if (auto corner = DeserializeAttribute<Location>(node, NearCornerKey(), nullptr)) {
        NearCorner = *corner;
    }
    if (auto corner = DeserializeAttribute<Location>(node, FarCornerKey(), nullptr)) {
        FarCorner = *corner;
    }
    DeserializeValue(node, InvertedKey, &Inverted, false);
}

} // namespace qirstream

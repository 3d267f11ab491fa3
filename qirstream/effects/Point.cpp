#include "qirstream/effects/Point.h"

namespace qirstream {

const char* const Point::XKey = "X";
const char* const Point::YKey = "Y";

Point::Point(double x, double y)
    : X(x)
    , Y(y)
{
}

void Point::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, XKey, X);
    SerializeValue(node, YKey, Y);
}

void Point::Deserialize(const JSONNode* node)
{
    Serializable::Deserialize(node);
    DeserializeValue(node, XKey, &X, 0.0);
    DeserializeValue(node, YKey, &Y, 0.0);
}

std::string Point::GetTypeName() const
{
    return "qirstream.Point";
}

} // namespace qirstream

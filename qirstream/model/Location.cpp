#include "qirstream/model/Location.h"

namespace qirstream {

const char* const Location::XKey = "X";
const char* const Location::YKey = "Y";
const char* const Location::ZKey = "Z";

Location::Location(double x, double y)
    : X(x)
    , Y(y)
{
}

Location::Location(double x, double y, double z)
    : X(x)
    , Y(y)
    , Z(z)
{
}

void Location::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, XKey, X);
    SerializeValue(node, YKey, Y);
    SerializeValue(node, ZKey, Z);
}

void Location::Deserialize(const JSONNode* node)
{
    DeserializeValue(node, XKey, &X, 0.0);
    DeserializeValue(node, YKey, &Y, 0.0);
    DeserializeValue(node, ZKey, &Z, 0.0);
}

std::string Location::GetTypeName() const
{
    return "qirstream.Location";
}

} // namespace qirstream

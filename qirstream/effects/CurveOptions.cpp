#include "qirstream/effects/CurveOptions.h"

namespace qirstream {

namespace {

void write_bound(JSONNode* node, const std::string& key, const Nullable<double>& bound)
{
    if (bound.has_value()) {
        Serializable::SerializeValue(node, key, bound.get_value());
    }
}

void read_bound(const JSONNode* node, const std::string& key, Nullable<double>& bound)
{
    const JSONNode* member = node ? node->find(key) : nullptr;
    if (member) {
        bound.set_value(member->as_float());
    } else {
        bound.clear_value();
    }
}

} // namespace

const char* const CurveOptions::MultiplyFactorKey = "MultiplyFactor";
const char* const CurveOptions::ClipMinKey = "ClipMin";
const char* const CurveOptions::ClipMaxKey = "ClipMax";

CurveOptions::CurveOptions(double multiplyFactor, Nullable<double> clipMin, Nullable<double> clipMax)
    : MultiplyFactor(multiplyFactor)
    , ClipMin(clipMin)
    , ClipMax(clipMax)
{
}

void CurveOptions::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, MultiplyFactorKey, MultiplyFactor);
    write_bound(node, ClipMinKey, ClipMin);
    write_bound(node, ClipMaxKey, ClipMax);
}

void CurveOptions::Deserialize(const JSONNode* node)
{
    Serializable::Deserialize(node);
    DeserializeValue(node, MultiplyFactorKey, &MultiplyFactor, 1.0);
    read_bound(node, ClipMinKey, ClipMin);
    read_bound(node, ClipMaxKey, ClipMax);
}

std::string CurveOptions::GetTypeName() const
{
    return "qirstream.CurveOptions";
}

} // namespace qirstream

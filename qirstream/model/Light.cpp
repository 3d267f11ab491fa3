#include "qirstream/model/Light.h"

#include <utility>

namespace qirstream {

const char* const Light::IdKey = "Id";
const char* const Light::IdV1Key = "IdV1";
const char* const Light::NameKey = "Name";
const char* const Light::ModelKey = "Model";
const char* const Light::ColorKey = "Color";
const char* const Light::GradientKey = "Gradient";
const char* const Light::PointsCapableKey = "PointsCapable";
const char* const Light::PositionKey = "Position";
const char* const Light::ReachableKey = "Reachable";
const char* const Light::OnKey = "On";
const char* const Light::BrightnessKey = "Brightness";
const char* const Light::ArchetypeKey = "Archetype";
const char* const Light::DynamicKey = "Dynamic";
const char* const Light::DynamicEnabledKey = "DynamicEnabled";

Light::Light(const std::string& id, const Location& position, const std::string& name, const std::string& model,
             const std::string& archetype, bool reachable, bool on, int pointsCapable)
    : Id(id)
    , IdV1(id)
    , Name(name)
    , Model(model)
    , PointsCapable(pointsCapable)
    , Position(position)
    , Reachable(reachable)
    , On(on)
    , Archetype(archetype)
{
}

Light* Light::Clone() const
{
    return new Light(*this);
}

void Light::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, IdKey, Id);
    SerializeValue(node, IdV1Key, IdV1.Get());
    SerializeValue(node, NameKey, Name.Load());
    SerializeValue(node, ModelKey, Model.Get());
    SerializeValue(node, ArchetypeKey, Archetype.Get());
    SerializeValue(node, DynamicKey, Dynamic);
    SerializeValue(node, PointsCapableKey, PointsCapable);
    SerializeAttribute(node, ColorKey, LightColor.Load());
    SerializeAttribute(node, PositionKey, Position);
    JSONNode gradient = JSONNode::make_array(GradientKey);
    for (const Color& color : Gradient.Load()) {
        JSONNode element = JSONNode::make_object();
        color.Serialize(&element);
        gradient.push_back(std::move(element));
    }
    node->push_back(std::move(gradient));
}

void Light::Deserialize(const JSONNode* node)
{
    DeserializeValue(node, IdKey, &Id, "");
    std::string idV1;
    DeserializeValue(node, IdV1Key, &idV1, "");
    IdV1 = SharedText(idV1);
    std::string name;
    DeserializeValue(node, NameKey, &name, "");
    Name.Store(std::move(name));
    std::string model;
    DeserializeValue(node, ModelKey, &model, "");
    Model = SharedText(model);
    std::string archetype;
    DeserializeValue(node, ArchetypeKey, &archetype, "");
    Archetype = SharedText(archetype);
    DeserializeValue(node, DynamicKey, &Dynamic, false);
    DeserializeValue(node, PointsCapableKey, &PointsCapable, 0);
    Color lightColor = LightColor.Load();
    DeserializeAttribute(node, ColorKey, &lightColor);
    LightColor.Store(lightColor);
    DeserializeAttribute(node, PositionKey, &Position);
    Colors gradient;
    if (const JSONNode* members = node ? node->find(GradientKey) : nullptr) {
        for (const JSONNode& element : *members) {
            Color color;
            color.Deserialize(&element);
            gradient.push_back(color);
        }
    }
    Gradient.Store(std::move(gradient));
}

std::string Light::GetTypeName() const
{
    return "qirstream.Light";
}

} // namespace qirstream

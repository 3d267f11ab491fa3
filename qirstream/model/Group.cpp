#include "qirstream/model/Group.h"

#include "qirstream/model/CloneList.h"

#include <algorithm>
#include <utility>

namespace qirstream {

const char* const Group::IdKey = "Id";
const char* const Group::GroupedLightIdKey = "GroupedLightId";
const char* const Group::NameKey = "Name";
const char* const Group::ClassTypeKey = "ClassType";
const char* const Group::LightsKey = "Lights";
const char* const Group::PhysicalLightsKey = "PhysicalLights";
const char* const Group::ActiveKey = "Active";
const char* const Group::OwnerKey = "Owner";
const char* const Group::OwnerNameKey = "OwnerName";
const char* const Group::ProxyNodeKey = "ProxyNode";
const char* const Group::ScenesKey = "Scenes";
const char* const Group::OnStateKey = "OnState";
const char* const Group::BrightnessStateKey = "BrightnessState";
const char* const Group::ChannelToPhysicalLightsMapKey = "ChannelToPhysicalLightsMap";

namespace {

constexpr std::pair<GroupClass, const char*> kClassTexts[] = {
    {GROUPCLASS_TV, "tv"},       {GROUPCLASS_FREE, "free"},       {GROUPCLASS_SCREEN, "screen"},
    {GROUPCLASS_MUSIC, "music"}, {GROUPCLASS_3DSPACE, "3dspace"}, {GROUPCLASS_OTHER, "other"},
};

double clamp_coordinate(double value)
{
    if (value < -1.0) {
        return -1.0;
    }
    if (value > 1.0) {
        return 1.0;
    }
    return value;
}

} // namespace

Group::Group()
    : Lights(std::make_shared<LightList>())
    , PhysicalLights(std::make_shared<LightList>())
    , Scenes(std::make_shared<SceneList>())
    , ChannelMap(std::make_shared<ChannelToPhysicalLightsMap>())
{
}

std::string Group::GroupClassToText(GroupClass groupClass)
{
    for (const auto& [value, text] : kClassTexts) {
        if (value == groupClass) {
            return text;
        }
    }
    return "other";
}

GroupClass Group::TextToGroupClass(const std::string& text)
{
    for (const auto& [value, name] : kClassTexts) {
        if (text == name) {
            return value;
        }
    }
    return GROUPCLASS_OTHER;
}

void Group::AddLight(const Light& light)
{
    LightListPtr lights = Lights.Load();
    if (!lights) {
        lights = std::make_shared<LightList>();
        Lights = lights;
    }
    for (const LightPtr& entry : *lights) {
        if (entry && entry->GetId() == light.GetId()) {
            entry->SetPosition(light.GetPosition());
            entry->SetName(light.GetName());
            entry->SetModel(light.GetModel());
            entry->SetReachable(light.IsReachable());
            entry->SetColor(light.GetColor());
            return;
        }
    }
    lights->push_back(LightPtr(light.Clone()));
}

void Group::AddLight(const std::string& id, const std::string& name, const std::string& model,
                     const std::string& archetype, bool reachable, double x, double y)
{
    AddLight(id, name, model, archetype, reachable, x, y, 0.0);
}

void Group::AddLight(const std::string& id, const std::string& name, const std::string& model,
                     const std::string& archetype, bool reachable, double x, double y, double z)
{
    const Location position(clamp_coordinate(x), clamp_coordinate(y), clamp_coordinate(z));
    AddLight(Light(id, position, name, model, archetype, reachable, false, 0));
}

std::vector<LightPtr> Group::GetPhysicalLightsForChannel(const LightPtr& channel) const
{
    std::vector<LightPtr> result;
    const ChannelToPhysicalLightsMapPtr channelMap = ChannelMap.Load();
    const LightListPtr physicalLights = PhysicalLights.Load();
    if (!channel || !channelMap || !physicalLights) {
        return result;
    }
    auto entry = channelMap->find(channel->GetId());
    if (entry == channelMap->end()) {
        return result;
    }
    for (const std::string& lightId : entry->second) {
        auto found = std::find_if(physicalLights->begin(), physicalLights->end(),
                                  [&](const LightPtr& light) { return light && light->GetId() == lightId; });
        if (found != physicalLights->end()) {
            result.push_back(*found);
        }
    }
    return result;
}

std::vector<std::string> Group::Split(const std::string& text, char delimiter)
{
    // Pieces as a line reader with this delimiter gives them: no piece for an
    // empty text and none after a final delimiter.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string Group::GetFriendlyOwnerName() const
{
    const std::string ownerName = OwnerName.Load();
    const std::vector<std::string> pieces = Split(ownerName, '#');
    if (pieces.size() == 1 || pieces.size() == 2) {
        return pieces.front();
    }
    return ownerName;
}

std::string Group::GetOwnerDeviceName() const
{
    const std::vector<std::string> pieces = Split(OwnerName.Load(), '#');
    return pieces.size() == 2 ? pieces[1] : std::string();
}

std::string Group::GetOwnerDisplayName() const
{
    std::string display = GetFriendlyOwnerName();
    const std::string device = GetOwnerDeviceName();
    if (!device.empty()) {
        display += " (" + device + ")";
    }
    return display;
}

void Group::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, IdKey, Id);
    SerializeValue(node, GroupedLightIdKey, GroupedLightId);
    SerializeValue(node, NameKey, Name.Load());
    SerializeValue(node, ClassTypeKey, GroupClassToText(ClassType));
    SerializeList(node, LightsKey, Lights.Load());
    SerializeList(node, PhysicalLightsKey, PhysicalLights.Load());
    SerializeList(node, ScenesKey, Scenes.Load());
}

void Group::Deserialize(const JSONNode* node)
{
    DeserializeValue(node, IdKey, &Id, "");
    DeserializeValue(node, GroupedLightIdKey, &GroupedLightId, "");
    DeserializeValue(node, NameKey, &Name, "");
    std::string classText;
    DeserializeValue(node, ClassTypeKey, &classText, "other");
    ClassType = TextToGroupClass(classText);
    DeserializeList(node, Lights, LightsKey);
    DeserializeList(node, PhysicalLights, PhysicalLightsKey);
    DeserializeList(node, Scenes, ScenesKey);
}

std::string Group::GetTypeName() const
{
    return "qirstream.Group";
}

Group* Group::Clone() const
{
    auto* copy = new Group(*this);
    copy->Lights = clone_list(copy->Lights.Load());
    copy->PhysicalLights = clone_list(copy->PhysicalLights.Load());
    return copy;
}

} // namespace qirstream

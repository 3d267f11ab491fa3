#include "qirstream/effects/LightScript.h"

#include "qirstream/model/SerializerHelper.h"

namespace qirstream {

const char* const LightScript::TypeName = "qirstream.LightScript";
const char* const LightScript::VersionMajorKey = "VerionMajor";
const char* const LightScript::VersionMinorKey = "VersionMinor";
const char* const LightScript::NameKey = "Name";
const char* const LightScript::IdealSetupKey = "IdealSetup";
const char* const LightScript::LengthKey = "Length";
const char* const LightScript::LayersKey = "layers";
const char* const LightScript::LayerKey = "layer";
const char* const LightScript::TimelineKey = "timeline";

LightScript::LightScript()
    : LightScript("", 0)
{
}

LightScript::LightScript(const std::string& name, int64_t length)
    : LightScript(name, length, std::make_shared<LocationList>())
{
}

LightScript::LightScript(const std::string& name, int64_t length, const LocationListPtr& idealSetup)
    : Name(name)
    , IdealSetup(idealSetup ? idealSetup : std::make_shared<LocationList>())
    , Length(length)
    , Actions(std::make_shared<ActionList>())
{
}

std::string LightScript::GetTypeName() const
{
    return TypeName;
}

void LightScript::SetIdealSetup(const LocationListPtr& idealSetup)
{
    IdealSetup = idealSetup ? idealSetup : std::make_shared<LocationList>();
}

void LightScript::SetActions(const ActionListPtr& actions)
{
    Actions = actions ? actions : std::make_shared<ActionList>();
    const ActionList former = *Actions;
    Actions->clear();
    for (const ActionPtr& action : former) {
        AddAction(action);
    }
}

void LightScript::AddAction(const ActionPtr& action)
{
    if (!action) {
        return;
    }
    action->SetTimeline(Timeline);
    Actions->insert(Actions->begin() + static_cast<std::ptrdiff_t>(FindInsertIndex(action)), action);
}

std::size_t LightScript::FindInsertIndex(const ActionPtr& action) const
{
    std::size_t index = 0;
    for (const ActionPtr& entry : *Actions) {
        if (action->GetLayer() < entry->GetLayer() ||
            (action->GetLayer() == entry->GetLayer() && action->GetStartPosition() < entry->GetStartPosition())) {
            break;
        }
        ++index;
    }
    return index;
}

void LightScript::SetTimeline(const ITimelinePtr& timeline)
{
    Timeline = timeline;
    for (const ActionPtr& action : *Actions) {
        action->SetTimeline(timeline);
    }
}

void LightScript::Finish()
{
    for (const ActionPtr& action : *Actions) {
        action->Finish();
    }
}

void LightScript::Enable()
{
    for (const ActionPtr& action : *Actions) {
        action->Enable();
    }
}

void LightScript::SetIntensity(double intensity)
{
    for (const ActionPtr& action : *Actions) {
        action->SetIntensity(intensity);
    }
}

void LightScript::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, VersionMajorKey, VersionMajor);
    SerializeValue(node, VersionMinorKey, VersionMinor);
    SerializeValue(node, NameKey, Name);
    if (!IdealSetup->empty()) {
        SerializeList(node, IdealSetupKey, IdealSetup);
    }
    SerializeValue(node, LengthKey, Length);
    SerializeLayers(node);
}

void LightScript::SerializeLayers(JSONNode* node) const
{
    JSONNode layers = JSONNode::make_array(LayersKey);
    uint32_t layer = 0;
    auto group = std::make_shared<ActionList>();
    auto flush = [&]() {
        if (group->empty()) {
            return;
        }
        JSONNode entry = JSONNode::make_object();
        SerializeValue(&entry, LayerKey, layer);
        SerializeList(&entry, TimelineKey, group);
        layers.push_back(std::move(entry));
        group->clear();
    };
    for (const ActionPtr& action : *Actions) {
        if (action->GetLayer() != layer) {
            flush();
            layer = action->GetLayer();
        }
        group->push_back(action);
    }
    flush();
    node->push_back(std::move(layers));
}

void LightScript::Deserialize(const JSONNode* node)
{
    Serializable::Deserialize(node);
    int major = 0;
    DeserializeValue(node, VersionMajorKey, &major, 0);
    if (major > VersionMajor) {
        return;
    }
    DeserializeValue(node, NameKey, &Name, std::string());
    // Read in full width: the writer writes the length as a 64-bit number.
    Length = SerializerHelper::GetInt64(node, LengthKey, 0);
    DeserializeList(node, &IdealSetup, IdealSetupKey);
    if (const JSONNode* layers = node ? node->find(LayersKey) : nullptr) {
        DeserializeLayers(layers);
    }
}

void LightScript::DeserializeLayers(const JSONNode* layers)
{
    int layer = 0;
    for (const JSONNode& group : *layers) {
        if (SerializerHelper::IsAttributeSet(&group, LayerKey)) {
            DeserializeValue(&group, LayerKey, &layer, 0);
        }
        const JSONNode* timeline = group.find(TimelineKey);
        if (!timeline) {
            continue;
        }
        for (const JSONNode& element : *timeline) {
            if (auto action = std::dynamic_pointer_cast<Action>(DeserializeObject(&element))) {
                action->SetLayer(static_cast<uint32_t>(layer));
                AddAction(action);
            }
        }
    }
}

} // namespace qirstream

#include "qirstream/retrieval/SceneParser.h"

namespace qirstream {

using support::JSONNode;

namespace {

// A member as a value of its own: an empty object when absent.
JSONNode AttributeValue(const JSONNode& node, const char* name)
{
    const JSONNode* member = node.find(name);
    return member ? *member : JSONNode::make_object();
}

bool IsNonEmptyList(const JSONNode& node)
{
    return node.is_container() && !node.empty();
}

} // namespace

SceneParser::SceneParser(const ResourceStores& stores, IResourceHandlerHost& host)
    : Stores(stores)
    , Host(host)
    , Nodes(stores)
{
}

bool SceneParser::ParseScene(const JSONNode& resource, ScenePtr& scene) const
{
    const std::string id = resource.get("id").as_string();
    const std::string tag = LightNodeReader::ParseIdV1(resource);
    if (id.empty() || tag.empty()) {
        return false;
    }
    const JSONNode metadata = AttributeValue(resource, "metadata");
    const JSONNode name = AttributeValue(metadata, "name");
    const JSONNode image = AttributeValue(metadata, "image");
    const bool creating = !scene;
    if (creating && (name.type() != support::JSONType::String || !image.is_object())) {
        return false;
    }
    const std::string imageId =
        image.get("rid").type() == support::JSONType::String ? image.get("rid").as_string() : std::string();

    auto lights = std::make_shared<LightList>();
    const JSONNode& actions = resource.get("actions");
    if (actions.is_array()) {
        for (const JSONNode& element : actions) {
            if (LightPtr light = ParseActionLight(element)) {
                lights->push_back(light);
            }
        }
    }

    bool dynamic = false;
    bool paletteSeen = false;
    if (resource.contains("palette")) {
        const JSONNode& palette = resource.get("palette");
        for (const char* list : {"color", "color_temperature", "brightness"}) {
            if (!dynamic && palette.contains(list)) {
                dynamic = IsNonEmptyList(palette.get(list));
                paletteSeen = true;
            }
        }
    }

    if (creating) {
        scene = std::make_shared<Scene>(id, tag, name.as_string(), "", imageId);
        scene->SetLights(lights);
        scene->SetDynamic(dynamic);
        return true;
    }
    bool changed = false;
    if (name.type() == support::JSONType::String) {
        scene->SetName(name.as_string());
        changed = true;
    }
    if (!imageId.empty()) {
        scene->SetImage(imageId);
        changed = true;
    }
    if (!lights->empty()) {
        scene->SetLights(lights);
        changed = true;
    }
    if (paletteSeen) {
        scene->SetDynamic(dynamic);
        changed = true;
    }
    return changed;
}

LightPtr SceneParser::ParseActionLight(const JSONNode& element) const
{
    const JSONNode& target = element.get("target");
    if (!(target.get("rtype") == "light") || target.get("rid").type() != support::JSONType::String) {
        return {};
    }
    const JSONNode* stored = Nodes.GetLightNodeById(target.get("rid").as_string());
    if (!stored) {
        return {};
    }
    LightPtr light = Nodes.ParseLight(*stored);

    const JSONNode& action = element.get("action");
    const double brightness = action.contains("dimming") ? action.get("dimming").get("brightness").as_float() : 0.0;
    const bool on = action.contains("on") ? action.get("on").get("on").as_bool() : false;
    if (action.contains("color")) {
        double x = 0.0;
        double y = 0.0;
        if (LightNodeReader::ParseXy(action, x, y)) {
            light->SetColor(Color::FromXY(x, y, brightness, 100.0));
        }
    } else if (action.contains("color_temperature")) {
        const int mirek = static_cast<int>(action.get("color_temperature").get("mirek").as_int());
        light->SetColor(Color::FromMirek(mirek, brightness, 100.0));
    } else {
        light->SetColor(Color(0.0, 0.0, 0.0));
    }
    Colors gradient;
    int pointsCapable = 0;
    LightNodeReader::ParseGradient(action, gradient, pointsCapable, brightness);

    light->SetBrightness(brightness);
    light->SetOn(on);
    light->SetGradient(gradient);
    return light;
}

bool SceneParser::ParseChildLights(const JSONNode& zone, LightList& lights) const
{
    const JSONNode members =
        zone.contains("children") ? AttributeValue(zone, "children") : AttributeValue(zone, "services");
    if (!members.is_array()) {
        return false;
    }
    for (const JSONNode& member : members) {
        if (!(member.get("rtype") == "light")) {
            continue;
        }
        if (const JSONNode* stored = Nodes.GetLightNodeById(member.get("rid").as_string())) {
            lights.push_back(Nodes.ParseLight(*stored));
        }
    }
    return true;
}

ZonePtr SceneParser::GetSceneZone(const JSONNode& scene) const
{
    JSONNode group = AttributeValue(scene, "group");
    JSONNode rtype = AttributeValue(group, "rtype");
    if (rtype.type() != support::JSONType::String) {
        // Update and delete events may leave out "group": use the scene as it was added.
        const JSONNode& id = scene.get("id");
        if (id.type() != support::JSONType::String) {
            return {};
        }
        auto stored = Stores.scenes.find(id.as_string());
        if (stored != Stores.scenes.end()) {
            group = AttributeValue(stored->second, "group");
            rtype = AttributeValue(group, "rtype");
        }
    }
    if (rtype == "zone" && group.contains("rid")) {
        return FindZone(group.get("rid").as_string());
    }
    return {};
}

ZonePtr SceneParser::FindZone(const std::string& zoneId) const
{
    const auto bridge = Host.GetBridge();
    const ZoneListPtr zones = bridge ? bridge->GetZones() : nullptr;
    if (!zones) {
        return {};
    }
    for (const ZonePtr& zone : *zones) {
        if (zone && zone->GetId() == zoneId) {
            return zone;
        }
    }
    return {};
}

} // namespace qirstream

#include "qirstream/model/Zone.h"

#include "qirstream/model/CloneList.h"

namespace qirstream {

const char* const Zone::ArchetypeKey = "Archetype";
const char* const Zone::IdV1Key = "IdV1";

namespace {

const std::map<ZoneArchetype, std::string>& archetype_texts()
{
    static const std::map<ZoneArchetype, std::string> texts = {
        {ZONEARCHETYPE_COMPUTER, "computer"},
        {ZONEARCHETYPE_OTHER, "other"},
    };
    return texts;
}

} // namespace

std::string Zone::ArchetypeToText(ZoneArchetype archetype)
{
    auto found = archetype_texts().find(archetype);
    return found != archetype_texts().end() ? found->second : std::string("other");
}

ZoneArchetype Zone::TextToArchetype(const std::string& text)
{
    for (const auto& [value, name] : archetype_texts()) {
        if (name == text) {
            return value;
        }
    }
    return ZONEARCHETYPE_OTHER;
}

ScenePtr Zone::GetScene(const std::string& sceneId) const
{
    const SceneListPtr scenes = GetScenes();
    if (!scenes) {
        return {};
    }
    for (const ScenePtr& scene : *scenes) {
        if (scene && scene->GetId() == sceneId) {
            return scene;
        }
    }
    return {};
}

void Zone::Serialize(JSONNode* node) const
{
    Group::Serialize(node);
    SerializeValue(node, ArchetypeKey, ArchetypeToText(Archetype));
    SerializeValue(node, IdV1Key, IdV1);
}

void Zone::Deserialize(const JSONNode* node)
{
    Group::Deserialize(node);
    std::string archetype;
    DeserializeValue(node, ArchetypeKey, &archetype, "other");
    Archetype = TextToArchetype(archetype);
    DeserializeValue(node, IdV1Key, &IdV1, "");
}

std::string Zone::GetTypeName() const
{
    return "qirstream.Zone";
}

Zone* Zone::Clone() const
{
    auto* copy = new Zone(*this);
    copy->SetLights(clone_list(copy->GetLights()));
    copy->SetScenes(clone_list(copy->GetScenes()));
    return copy;
}

} // namespace qirstream

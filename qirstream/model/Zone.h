#pragma once

#include "qirstream/model/Group.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qirstream {

enum ZoneArchetype : int {
    ZONEARCHETYPE_COMPUTER = 0,
    ZONEARCHETYPE_OTHER = 1,
};

// A zone of the bridge: a group with an archetype and its version 1 id.
class Zone : public Group {
public:
    static const char* const ArchetypeKey;
    static const char* const IdV1Key;

    Zone() = default;
    Zone(const Zone&) = default;
    Zone& operator=(const Zone&) = default;
    ~Zone() override = default;

    static std::string ArchetypeToText(ZoneArchetype archetype);
    static ZoneArchetype TextToArchetype(const std::string& text);

    // The event stream and the program change it while others copy the zone.
    ZoneArchetype GetArchetype() const { return Archetype; }
    void SetArchetype(const ZoneArchetype& archetype) { Archetype = archetype; }
    const std::string& GetIdV1() const { return IdV1; }
    void SetIdV1(const std::string& id) { IdV1 = id; }

    // The first scene with exactly this id, or an empty pointer.
    ScenePtr GetScene(const std::string& sceneId) const;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    // A copy with its own clones of Lights and Scenes; PhysicalLights and the
    // channel map stay shared. The caller owns it.
    Zone* Clone() const override;

private:
    SharedField<ZoneArchetype> Archetype = ZONEARCHETYPE_OTHER;
    std::string IdV1;
};

using ZonePtr = std::shared_ptr<Zone>;
using ZoneList = std::vector<ZonePtr>;
using ZoneListPtr = std::shared_ptr<ZoneList>;

} // namespace qirstream

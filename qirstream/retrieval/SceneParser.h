#pragma once

#include "qirstream/model/Scene.h"
#include "qirstream/model/Zone.h"
#include "qirstream/retrieval/IResourceHandlerHost.h"
#include "qirstream/retrieval/LightNodeReader.h"
#include "qirstream/retrieval/ResourceStores.h"

#include <string>

namespace qirstream {

// Builds and updates the scenes of version 2 scene resources, finds the zone
// a scene belongs to, and lists a zone's member lights.
class SceneParser {
public:
    SceneParser(const ResourceStores& stores, IResourceHandlerHost& host);

    // With an empty `scene` creates one (true when made); otherwise updates
    // it in place (true when a field changed).
    bool ParseScene(const support::JSONNode& resource, ScenePtr& scene) const;
    // Appends the stored lights among "children" (else "services"); true
    // when that member list is an array.
    bool ParseChildLights(const support::JSONNode& zone, LightList& lights) const;
    ZonePtr GetSceneZone(const support::JSONNode& scene) const;
    ZonePtr FindZone(const std::string& zoneId) const;

private:
    LightPtr ParseActionLight(const support::JSONNode& element) const;

    const ResourceStores& Stores;
    IResourceHandlerHost& Host;
    LightNodeReader Nodes;
};

} // namespace qirstream

#pragma once

#include <string>

#include "BridgeModel.h"
#include "JsonText.h"

namespace bridgesim {

// Shows the model as the version 1 REST data store.
class V1Renderer {
public:
    explicit V1Renderer(const BridgeModel& model, bool linkButton = false);

    std::string publicConfig() const;
    std::string fullConfig() const;
    std::string lights() const;
    std::string light(const Light& light) const;
    std::string groups() const;
    std::string group(const std::string& id) const;  // empty text for an unknown group
    std::string scenes() const;
    std::string scene(const Scene& scene) const;
    std::string capabilities() const;
    std::string datastore() const;

    static int bri(double brightness);

private:
    void writePublicMembers(JsonWriter& w) const;
    void writeLight(JsonWriter& w, const Light& light) const;
    void writeArea(JsonWriter& w, const Area& area) const;
    void writeZone(JsonWriter& w, const Zone& zone) const;
    void writeGroupState(JsonWriter& w, const std::vector<std::string>& lights) const;
    void writeScene(JsonWriter& w, const Scene& scene) const;
    void writeConfig(JsonWriter& w) const;
    void writeCapabilities(JsonWriter& w) const;
    void writeGroups(JsonWriter& w) const;

    const BridgeModel& model_;
    bool linkButton_;
};

}  // namespace bridgesim

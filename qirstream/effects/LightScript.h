#pragma once

#include "qirstream/effects/Action.h"
#include "qirstream/model/Location.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qirstream {

using LocationList = std::vector<std::shared_ptr<Location>>;
using LocationListPtr = std::shared_ptr<LocationList>;

// A named timeline of actions, kept sorted by layer and then start position,
// all sharing the script's timeline and intensity. In JSON the actions are
// grouped by layer.
class LightScript : public Serializable {
public:
    static const char* const TypeName;        // "qirstream.LightScript"
    static const char* const VersionMajorKey; // "VerionMajor", spelled so in the format
    static const char* const VersionMinorKey; // "VersionMinor"
    static const char* const NameKey;         // "Name"
    static const char* const IdealSetupKey;   // "IdealSetup"
    static const char* const LengthKey;       // "Length"
    static const char* const LayersKey;       // "layers"
    static const char* const LayerKey;        // "layer"
    static const char* const TimelineKey;     // "timeline"
    static constexpr int VersionMajor = 0;
    static constexpr int VersionMinor = 0;

    LightScript();
    LightScript(const std::string& name, int64_t length);
    LightScript(const std::string& name, int64_t length, const LocationListPtr& idealSetup);
    ~LightScript() override = default;

    void Serialize(JSONNode* node) const override;
    // Adds the actions read to those already held; a newer major version is not read.
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& name) { Name = name; }
    const LocationListPtr& GetIdealSetup() const { return IdealSetup; }
    void SetIdealSetup(const LocationListPtr& idealSetup);
    int64_t GetLength() const { return Length; }
    void SetLength(int64_t length) { Length = length; }
    // The script's own list, not a copy.
    const ActionListPtr& GetActions() const { return Actions; }
    // Adopts the list object and sorts its actions into it.
    void SetActions(const ActionListPtr& actions);
    // Hands the action the script's timeline and inserts it in order.
    void AddAction(const ActionPtr& action);
    // After every action of a lower layer, or of the same layer and an earlier or equal start.
    std::size_t FindInsertIndex(const ActionPtr& action) const;
    void SetTimeline(const ITimelinePtr& timeline);
    const ITimelinePtr& GetTimeline() const { return Timeline; }

    void Finish();
    void Enable();
    void SetIntensity(double intensity);

private:
    void SerializeLayers(JSONNode* node) const;
    void DeserializeLayers(const JSONNode* layers);

    std::string Name;
    LocationListPtr IdealSetup;
    int64_t Length;
    ActionListPtr Actions;
    ITimelinePtr Timeline;
};

using LightScriptPtr = std::shared_ptr<LightScript>;

} // namespace qirstream

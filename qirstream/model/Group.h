#pragma once

#include "qirstream/model/GroupProxyNode.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Scene.h"
#include "qirstream/model/Serializable.h"
#include "qirstream/model/SharedField.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qirstream {

enum GroupClass : int {
    GROUPCLASS_TV = 0,
    GROUPCLASS_FREE = 1,
    GROUPCLASS_SCREEN = 2,
    GROUPCLASS_MUSIC = 3,
    GROUPCLASS_3DSPACE = 4,
    GROUPCLASS_OTHER = 5,
};

using ChannelToPhysicalLightsMap = std::map<std::string, std::vector<std::string>>;
using ChannelToPhysicalLightsMapPtr = std::shared_ptr<ChannelToPhysicalLightsMap>;

// An entertainment group of a bridge: its channels, the physical lights
// behind them, its scenes and its stream state. Only Id, GroupedLightId,
// Name, ClassType and the three lists are persisted.
class Group : public Serializable {
public:
    static const char* const IdKey;
    static const char* const GroupedLightIdKey;
    static const char* const NameKey;
    static const char* const ClassTypeKey;
    static const char* const LightsKey;
    static const char* const PhysicalLightsKey;
    static const char* const ActiveKey;
    static const char* const OwnerKey;
    static const char* const OwnerNameKey;
    static const char* const ProxyNodeKey;
    static const char* const ScenesKey;
    static const char* const OnStateKey;
    static const char* const BrightnessStateKey;
    static const char* const ChannelToPhysicalLightsMapKey;

    Group();
    Group(const Group&) = default;
    Group& operator=(const Group&) = default;
    ~Group() override = default;

    // The text of a class ("other" for a value without one), and back
    // (GROUPCLASS_OTHER for an unknown text).
    static std::string GroupClassToText(GroupClass groupClass);
    static GroupClass TextToGroupClass(const std::string& text);

    const std::string& GetId() const { return Id; }
    void SetId(const std::string& id) { Id = id; }
    const std::string& GetGroupedLightId() const { return GroupedLightId; }
    void SetGroupedLightId(const std::string& id) { GroupedLightId = id; }
    // What the event stream changes in a group that other threads read or copy meanwhile is handed
    // out as a copy: texts and records whole, lists as their holder (a list the stream replaces
    // stays alive for whoever holds it; the stream never changes a list it has handed out).
    std::string GetName() const { return Name.Load(); }
    void SetName(const std::string& name) { Name = name; }
    GroupClass GetClassType() const { return ClassType; }
    void SetClassType(const GroupClass& classType) { ClassType = classType; }
    LightListPtr GetLights() const { return Lights.Load(); }
    void SetLights(const LightListPtr& lights) { Lights = lights; }
    LightListPtr GetPhysicalLights() const { return PhysicalLights.Load(); }
    void SetPhysicalLights(const LightListPtr& lights) { PhysicalLights = lights; }
    bool IsActive() const { return Active; }
    void SetActive(bool active) { Active = active; }
    std::string GetOwner() const { return Owner; }
    void SetOwner(const std::string& owner) { Owner = owner; }
    std::string GetOwnerName() const { return OwnerName.Load(); }
    void SetOwnerName(const std::string& ownerName) { OwnerName = ownerName; }
    GroupProxyNode GetProxyNode() const { return ProxyNode.Load(); }
    void SetProxyNode(const GroupProxyNode& proxyNode) { ProxyNode = proxyNode; }
    SceneListPtr GetScenes() const { return Scenes.Load(); }
    void SetScenes(const SceneListPtr& scenes) { Scenes = scenes; }
    bool GetOnState() const { return OnState; }
    void SetOnState(bool on) { OnState = on; }
    double GetBrightnessState() const { return BrightnessState; }
    void SetBrightnessState(double brightness) { BrightnessState = brightness; }
    ChannelToPhysicalLightsMapPtr GetChannelToPhysicalLightsMap() const { return ChannelMap.Load(); }
    void SetChannelToPhysicalLightsMap(const ChannelToPhysicalLightsMapPtr& map) { ChannelMap = map; }

    void AddLight(const Light& light);
    void AddLight(const std::string& id, const std::string& name, const std::string& model,
                  const std::string& archetype, bool reachable, double x, double y);
    void AddLight(const std::string& id, const std::string& name, const std::string& model,
                  const std::string& archetype, bool reachable, double x, double y, double z);

    std::vector<LightPtr> GetPhysicalLightsForChannel(const LightPtr& channel) const;

    std::string GetFriendlyOwnerName() const;
    std::string GetOwnerDeviceName() const;
    std::string GetOwnerDisplayName() const;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    // A copy with its own clones of Lights and PhysicalLights; Scenes and the
    // channel map stay shared. The caller owns it.
    virtual Group* Clone() const;

private:
    static std::vector<std::string> Split(const std::string& text, char delimiter);

    std::string Id;
    std::string GroupedLightId;
    SharedField<std::string> Name;
    SharedField<GroupClass> ClassType = GROUPCLASS_OTHER;
    SharedField<LightListPtr> Lights;
    SharedField<LightListPtr> PhysicalLights;
    SharedField<bool> Active = false;
    SharedField<std::string> Owner;
    SharedField<std::string> OwnerName;
    SharedField<GroupProxyNode> ProxyNode;
    SharedField<SceneListPtr> Scenes;
    // Summaries of the lights' live state, written by the event stream with the lights.
    SharedField<bool> OnState = true;
    SharedField<double> BrightnessState = 1.0;
    SharedField<ChannelToPhysicalLightsMapPtr> ChannelMap;
};

using GroupPtr = std::shared_ptr<Group>;
using GroupList = std::vector<GroupPtr>;
using GroupListPtr = std::shared_ptr<GroupList>;

} // namespace qirstream

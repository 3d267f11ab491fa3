#pragma once

#include "qirstream/model/Light.h"
#include "qirstream/model/Serializable.h"

#include <memory>
#include <string>
#include <vector>

namespace qirstream {

// A scene that the bridge keeps for a group or zone. Only its five texts are
// persisted.
class Scene : public Serializable {
public:
    static const char* const IdKey;
    static const char* const TagKey;
    static const char* const NameKey;
    static const char* const AppDataKey;
    static const char* const ImageKey;
    static const char* const LightsKey;
    static const char* const DynamicKey;

    Scene();
    Scene(const std::string& id, const std::string& tag, const std::string& name, const std::string& appData,
          const std::string& image);
    Scene(const Scene&) = default;
    Scene& operator=(const Scene&) = default;
    ~Scene() override = default;

    const std::string& GetId() const { return Id; }
    void SetId(const std::string& id) { Id = id; }
    const std::string& GetTag() const { return Tag; }
    void SetTag(const std::string& tag) { Tag = tag; }
    // The event stream updates a scene in place while other threads copy it: what it changes is
    // handed out as a copy.
    std::string GetName() const { return Name.Load(); }
    void SetName(const std::string& name) { Name = name; }
    const std::string& GetAppData() const { return AppData; }
    void SetAppData(const std::string& appData) { AppData = appData; }
    std::string GetImage() const { return Image.Load(); }
    void SetImage(const std::string& image) { Image = image; }
    LightListPtr GetLights() const { return Lights.Load(); }
    void SetLights(const LightListPtr& lights) { Lights = lights; }
    bool IsDynamic() const { return Dynamic; }
    void SetDynamic(bool dynamic) { Dynamic = dynamic; }

    // The group number after the last "_r" that is followed by digits and
    // "_d", as decimal text without leading zeros; "" when there is none or
    // it does not fit an int.
    std::string GetGroupIdFromAppData() const;
    // The number after the last "_d" that is followed by digits; -1 when
    // there is none or it does not fit an int.
    int GetDNumberFromAppData() const;
    bool AreAllLightsDynamic() const;
    bool HasDynamicLight() const;

    // A deep copy: the five texts, Dynamic and copies of the lights.
    Scene* Clone() const;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    std::string Id;
    std::string Tag;
    SharedField<std::string> Name;
    std::string AppData;
    SharedField<std::string> Image;
    SharedField<LightListPtr> Lights;
    SharedField<bool> Dynamic = false;
};

using ScenePtr = std::shared_ptr<Scene>;
using SceneList = std::vector<ScenePtr>;
using SceneListPtr = std::shared_ptr<SceneList>;

} // namespace qirstream

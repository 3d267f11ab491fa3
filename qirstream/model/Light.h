#pragma once

#include "qirstream/model/Color.h"
#include "qirstream/model/Location.h"
#include "qirstream/model/Serializable.h"
#include "qirstream/model/SharedField.h"
#include "qirstream/model/SharedText.h"

#include <memory>
#include <string>
#include <vector>

namespace qirstream {

// One light of the bridge model: a streaming channel of a group, a physical
// lamp, or a lamp of a scene. Reachable, On, Brightness and DynamicEnabled
// are live state and are not persisted.
class Light : public Serializable {
public:
    static const char* const IdKey;
    static const char* const IdV1Key;
    static const char* const NameKey;
    static const char* const ModelKey;
    static const char* const ColorKey;
    static const char* const GradientKey;
    static const char* const PointsCapableKey;
    static const char* const PositionKey;
    static const char* const ReachableKey;
    static const char* const OnKey;
    static const char* const BrightnessKey;
    static const char* const ArchetypeKey;
    static const char* const DynamicKey;
    static const char* const DynamicEnabledKey;

    Light() = default;
    Light(const std::string& id, const Location& position, const std::string& name, const std::string& model,
          const std::string& archetype, bool reachable, bool on, int pointsCapable);
    Light(const Light&) = default;
    Light& operator=(const Light&) = default;
    ~Light() override = default;

    const std::string& GetId() const { return Id; }
    void SetId(const std::string& id) { Id = id; }
    const std::string& GetIdV1() const { return IdV1.Get(); }
    void SetIdV1(const std::string& id) { IdV1 = SharedText(id); }
    void SetIdV1(const SharedText& id) { IdV1 = id; }
    // The name and the live state are written by the event stream while the connection flow saves
    // or copies the bridge on other threads: the name is handed out as a copy.
    std::string GetName() const { return Name.Load(); }
    void SetName(const std::string& name) { Name.Store(name); }
    const std::string& GetModel() const { return Model.Get(); }
    void SetModel(const std::string& model) { Model = SharedText(model); }
    void SetModel(const SharedText& model) { Model = model; }
    // The colour and gradient are written by the event stream while the stream and the program read
    // them on other threads: they are handed out as copies.
    Color GetColor() const { return LightColor.Load(); }
    void SetColor(const Color& color) { LightColor.Store(color); }
    Colors GetGradient() const { return Gradient.Load(); }
    void SetGradient(const Colors& gradient) { Gradient.Store(gradient); }
    int GetPointsCapable() const { return PointsCapable; }
    const Location& GetPosition() const { return Position; }
    void SetPosition(const Location& position) { Position = position; }
    bool IsReachable() const { return Reachable; }
    void SetReachable(bool reachable) { Reachable = reachable; }
    bool IsOn() const { return On; }
    void SetOn(bool on) { On = on; }
    double GetBrightness() const { return Brightness; }
    void SetBrightness(double brightness) { Brightness = brightness; }
    const std::string& GetArchetype() const { return Archetype.Get(); }
    void SetArchetype(const std::string& archetype) { Archetype = SharedText(archetype); }
    void SetArchetype(const SharedText& archetype) { Archetype = archetype; }
    bool IsDynamic() const { return Dynamic; }
    void SetDynamic(bool dynamic) { Dynamic = dynamic; }
    bool IsDynamicEnabled() const { return DynamicEnabled; }
    void SetDynamicEnabled(bool enabled) { DynamicEnabled = enabled; }

    // A plain Light copy of every field; the caller owns it.
    Light* Clone() const;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    std::string Id;
    SharedText IdV1;
    SharedField<std::string> Name;
    SharedText Model;
    SharedField<Color> LightColor;
    SharedField<Colors> Gradient;
    int PointsCapable = 0;
    Location Position;
    SharedField<bool> Reachable = true;
    SharedField<bool> On = false;
    SharedField<double> Brightness = 0.0;
    SharedText Archetype;
    bool Dynamic = false;
    SharedField<bool> DynamicEnabled = false;
};

using LightPtr = std::shared_ptr<Light>;
using LightList = std::vector<LightPtr>;
using LightListPtr = std::shared_ptr<LightList>;

} // namespace qirstream

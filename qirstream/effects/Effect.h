#pragma once

#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Serializable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qirstream {

enum class EffectState : int32_t {
    Finished = 0,
    Enabled = 1,
    Disabled = 2,
};

// The base of every light effect: a name to find it by, a layer that fixes
// its place in the mix, a life state and an intensity. Effects start disabled.
class Effect : public Serializable {
public:
    static const char* const NameKey; // "Name"

    Effect(const std::string& name, uint32_t layer);
    ~Effect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;

    virtual void UpdateGroup(const GroupPtr& group);
    // Advances the effect by one frame.
    virtual void Render() = 0;
    // The effect's colour for the light; its alpha is the effect's opacity there.
    virtual Color GetColor(const LightPtr& light) = 0;
    virtual void Enable();
    virtual void Disable();
    virtual bool IsEnabled() const;

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& name) { Name = name; }
    uint32_t GetLayer() const { return Layer; }
    void SetLayer(uint32_t layer) { Layer = layer; }
    bool IsFinished() const { return State == EffectState::Finished; }
    bool IsDisabled() const { return State == EffectState::Disabled; }
    // The mixer drops a finished effect at its next render.
    void Finish() { State = EffectState::Finished; }
    // A negative value means no intensity.
    void SetIntensity(double intensity) { Intensity = intensity; }

protected:
    // Scales the colour's brightness by the intensity (at most to full
    // brightness) and clamps it; nothing without an intensity.
    void ApplyIntensity(Color& color) const;

    std::string Name;
    uint32_t Layer;
    EffectState State = EffectState::Disabled;
    double Intensity = -1.0;
};

using EffectPtr = std::shared_ptr<Effect>;
using EffectList = std::vector<EffectPtr>;
using EffectListPtr = std::shared_ptr<EffectList>;

} // namespace qirstream

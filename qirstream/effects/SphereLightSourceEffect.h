#pragma once

#include "qirstream/effects/ColorAnimationEffect.h"

namespace qirstream {

// A lamp at an animated point in space: like the light-source effect, with
// the distance measured in X, Y and Z, so its reach is a sphere.
class SphereLightSourceEffect : public ColorAnimationEffect {
public:
    static const char* const ZKey; // "Z"

    SphereLightSourceEffect(const std::string& name, uint32_t layer);
    ~SphereLightSourceEffect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    Color GetColor(const LightPtr& light) override;
    void RenderUpdate() override {}
    // The colour animations, then X, Y, Z and Radius.
    AnimationListPtr GetAnimations() override;

    void SetPositionAnimation(const AnimationPtr& x, const AnimationPtr& y, const AnimationPtr& z);
    void SetRadiusAnimation(const AnimationPtr& radius) { Radius = radius; }
    const AnimationPtr& GetX() const { return X; }
    void SetX(const AnimationPtr& x) { X = x; }
    const AnimationPtr& GetY() const { return Y; }
    void SetY(const AnimationPtr& y) { Y = y; }
    const AnimationPtr& GetZ() const { return Z; }
    void SetZ(const AnimationPtr& z) { Z = z; }
    const AnimationPtr& GetRadius() const { return Radius; }
    void SetRadius(const AnimationPtr& radius) { Radius = radius; }

private:
    AnimationPtr Radius;
    AnimationPtr X;
    AnimationPtr Y;
    AnimationPtr Z;
};

} // namespace qirstream

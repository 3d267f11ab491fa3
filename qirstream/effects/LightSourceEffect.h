#pragma once

#include "qirstream/effects/ColorAnimationEffect.h"

namespace qirstream {

// A lamp at an animated point in the X-Y plane: lights take the colour at
// full opacity at the source, fading quadratically to nothing at the radius.
// Height plays no part.
class LightSourceEffect : public ColorAnimationEffect {
public:
    static const char* const XKey;      // "X"
    static const char* const YKey;      // "Y"
    static const char* const RadiusKey; // "Radius"

    LightSourceEffect(const std::string& name, uint32_t layer);
    ~LightSourceEffect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    Color GetColor(const LightPtr& light) override;
    void RenderUpdate() override {}
    // The colour animations, then X, Y and Radius.
    AnimationListPtr GetAnimations() override;

    void SetPositionAnimation(const AnimationPtr& x, const AnimationPtr& y);
    void SetRadiusAnimation(const AnimationPtr& radius) { Radius = radius; }
    const AnimationPtr& GetX() const { return X; }
    void SetX(const AnimationPtr& x) { X = x; }
    const AnimationPtr& GetY() const { return Y; }
    void SetY(const AnimationPtr& y) { Y = y; }
    const AnimationPtr& GetRadius() const { return Radius; }
    void SetRadius(const AnimationPtr& radius) { Radius = radius; }

    // The fall-off factor: 1 - (distance / radius)^2 inside the radius, 0
    // outside it and for a radius of 0 or less.
    static double FallOff(double distance, double radius);

protected:
    AnimationPtr Radius;
    AnimationPtr X;
    AnimationPtr Y;
};

} // namespace qirstream

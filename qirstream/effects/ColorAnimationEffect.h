#pragma once

#include "qirstream/effects/AnimationEffect.h"

namespace qirstream {

// An animation effect whose colour comes from the animations R, G, B, the
// opacity A and the optional brightness I.
class ColorAnimationEffect : public AnimationEffect {
public:
    static const char* const RKey;
    static const char* const GKey;
    static const char* const BKey;
    static const char* const AKey;
    static const char* const IKey;
    static const char* const OpacityBoundToIntensityKey;

    ColorAnimationEffect(const std::string& name, uint32_t layer, bool opacityBoundToIntensity);
    ~ColorAnimationEffect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    // R, G, B, A, then I when set.
    AnimationListPtr GetAnimations() override;

    const AnimationPtr& GetR() const { return R; }
    void SetR(const AnimationPtr& r) { R = r; }
    const AnimationPtr& GetG() const { return G; }
    void SetG(const AnimationPtr& g) { G = g; }
    const AnimationPtr& GetB() const { return B; }
    void SetB(const AnimationPtr& b) { B = b; }
    const AnimationPtr& GetA() const { return A; }
    void SetA(const AnimationPtr& a) { A = a; }
    const AnimationPtr& GetI() const { return I; }
    void SetI(const AnimationPtr& i) { I = i; }
    bool GetOpacityBoundToIntensity() const { return OpacityBoundToIntensity; }
    void SetOpacityBoundToIntensity(bool bound) { OpacityBoundToIntensity = bound; }

    void SetColorAnimation(const AnimationPtr& r, const AnimationPtr& g, const AnimationPtr& b);
    void SetOpacityAnimation(const AnimationPtr& a) { A = a; }
    void SetIntensityAnimation(const AnimationPtr& i) { I = i; }
    // Constant animations of the colour's red, green and blue; its alpha is not used.
    void SetFixedColor(const Color& color);
    void SetFixedOpacity(double opacity);

    // Applies the brightness I and, when bound, makes the alpha A x brightness.
    void ApplyIntensityAndOpacity(Color& color) const;

protected:
    AnimationPtr R;
    AnimationPtr G;
    AnimationPtr B;
    AnimationPtr A;
    AnimationPtr I;
    bool OpacityBoundToIntensity;
};

} // namespace qirstream

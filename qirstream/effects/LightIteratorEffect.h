#pragma once

#include "qirstream/effects/ColorAnimationEffect.h"

#include <array>
#include <map>
#include <string>

namespace qirstream {

// The order in which the wave reaches the lights.
enum class IterationOrder : int32_t {
    LeftRight = 0, // X ascending
    FrontBack = 1, // Y descending
    TopBottom = 2, // Z descending
    Clockwise = 3, // azimuth descending
    InOut = 4,     // distance from the Z axis ascending
    Random = 5,    // a new permutation at every build
    Group = 6,     // the group's own order
};

enum class IterationMode : int32_t {
    Single = 0, // runs once
    Cycle = 1,  // repeats endlessly
    Bounce = 2, // forward, then back, endlessly
};

// Runs the colour animations over the lights one after another, Offset
// milliseconds apart, in an order taken from the lights' positions. Every
// build gives each light four sequences (R, G, B, A) of pauses around copies
// of the effect's own animations; the player advances those sequences.
class LightIteratorEffect : public ColorAnimationEffect {
public:
    static const char* const OrderKey;       // "Order"
    static const char* const ModeKey;        // "Mode"
    static const char* const OffsetKey;      // "Offset"
    static const char* const PreambleKey;    // "Preamble"
    static const char* const InvertOrderKey; // "InvertOrder"

    using LightAnimations = std::array<AnimationPtr, 4>;
    using LightAnimationMap = std::map<std::string, std::shared_ptr<LightAnimations>>;

    LightIteratorEffect(const std::string& name, uint32_t layer, IterationOrder order, IterationMode mode,
                        double offset, bool preamble, bool invertOrder);
    ~LightIteratorEffect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    // Stores the group and builds the light animations anew.
    void UpdateGroup(const GroupPtr& group) override;
    Color GetColor(const LightPtr& light) override;
    void RenderUpdate() override {}
    // Builds the light animations, then hands them to the players.
    void BindAnimations() override;
    // The four sequences of every light, in ascending light id order.
    AnimationListPtr GetAnimations() override;

    void BuildLightAnimations(const GroupPtr& group);
    // The group's lights in the effect's order.
    LightList OrderLights(const GroupPtr& group) const;

    IterationOrder GetOrder() const { return Order; }
    void SetOrder(IterationOrder order) { Order = order; }
    IterationMode GetMode() const { return Mode; }
    void SetMode(IterationMode mode) { Mode = mode; }
    double GetOffset() const { return Offset; }
    void SetOffset(double offset) { Offset = offset; }
    bool GetPreamble() const { return Preamble; }
    void SetPreamble(bool preamble) { Preamble = preamble; }
    bool GetInvertOrder() const { return InvertOrder; }
    void SetInvertOrder(bool invert) { InvertOrder = invert; }
    const std::shared_ptr<LightAnimationMap>& GetLightAnimations() const { return lightAnimations_; }

    // "default" for a value outside the table.
    static std::string OrderToName(IterationOrder order);
    static std::string ModeToName(IterationMode mode);
    // Exact, case-sensitive match; anything else gives the fallback.
    static IterationOrder NameToOrder(const std::string& name, IterationOrder fallback);
    static IterationMode NameToMode(const std::string& name, IterationMode fallback);

private:
    std::shared_ptr<LightAnimations> BuildSequences(std::size_t place, std::size_t count) const;

    IterationOrder Order;
    IterationMode Mode;
    double Offset;
    bool Preamble;
    bool InvertOrder;
    std::shared_ptr<LightAnimationMap> lightAnimations_;
    GroupPtr EffectGroup;
};

} // namespace qirstream

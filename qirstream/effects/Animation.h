#pragma once

#include "qirstream/effects/TweenType.h"
#include "qirstream/model/Serializable.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qirstream {

class Animation;
using AnimationPtr = std::shared_ptr<Animation>;
using AnimationList = std::vector<AnimationPtr>;
using AnimationListPtr = std::shared_ptr<AnimationList>;

// A value that changes over time: setting the marker (a position in
// milliseconds) computes the value there. Players move the markers of the
// animations they hold once per frame.
class Animation : public Serializable {
public:
    static const char* const ValueKey; // "Value"
    // An endless length or repeat count: the largest finite double, compared exactly.
    static constexpr double Endless = std::numeric_limits<double>::max();

    Animation() = default;
    ~Animation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

    // Computes the value at the position into value.
    virtual void UpdateValue(double& value, double position) = 0;
    // Length of one play in milliseconds; Endless for an endless animation.
    virtual double GetLength() const = 0;
    virtual AnimationPtr Clone() const = 0;
    virtual void Update();
    virtual void Restart();
    virtual double GetTotalLength() const;
    virtual bool IsEndless() const;
    virtual bool IsPlaying() const;
    // The position at which the animation reaches the value; 0 when unknown.
    virtual double GetTimeForValue(double value) const;

    const double& GetMarker() const { return Marker; }
    const double& GetValue() const { return Value; }
    void SetValue(double value) { Value = value; }
    // Stores the marker and updates the value there.
    void SetMarker(double marker);

    static void SerializeTweenType(JSONNode* node, const std::string& key, TweenType type);
    // A missing attribute gives the default; a text that names no tween type gives EaseInOutQuad.
    static void DeserializeTweenType(const JSONNode* node, const std::string& key, TweenType* type,
                                     TweenType defaultType);

protected:
    double Marker = 0.0;
    double Value = 0.0;
};

// A new list of the given animations, in argument order.
template <class... Animations>
AnimationListPtr MakeAnimationList(const Animations&... animations)
{
    return std::make_shared<AnimationList>(AnimationList{animations...});
}

} // namespace qirstream

#include "qirstream/effects/LightIteratorEffect.h"

#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/Point.h"
#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/TweenAnimation.h"
#include "qirstream/effects/Vector3.h"
#include "qirstream/model/QirMath.h"

#include <algorithm>
#include <utility>

namespace qirstream {

const char* const LightIteratorEffect::OrderKey = "Order";
const char* const LightIteratorEffect::ModeKey = "Mode";
const char* const LightIteratorEffect::OffsetKey = "Offset";
const char* const LightIteratorEffect::PreambleKey = "Preamble";
const char* const LightIteratorEffect::InvertOrderKey = "InvertOrder";

namespace {

const std::array<std::pair<IterationOrder, const char*>, 7>& order_names()
{
    static const std::array<std::pair<IterationOrder, const char*>, 7> names = {{
        {IterationOrder::LeftRight, "leftright"},
        {IterationOrder::FrontBack, "frontback"},
        {IterationOrder::TopBottom, "topbottom"},
        {IterationOrder::Clockwise, "clockwise"},
        {IterationOrder::InOut, "inout"},
        {IterationOrder::Random, "random"},
        {IterationOrder::Group, "group"},
    }};
    return names;
}

const std::array<std::pair<IterationMode, const char*>, 3>& mode_names()
{
    static const std::array<std::pair<IterationMode, const char*>, 3> names = {{
        {IterationMode::Single, "single"},
        {IterationMode::Cycle, "cycle"},
        {IterationMode::Bounce, "bounce"},
    }};
    return names;
}

template <class Enum, std::size_t N>
std::string name_of(const std::array<std::pair<Enum, const char*>, N>& names, Enum value)
{
    for (const auto& [entry, name] : names) {
        if (entry == value) {
            return name;
        }
    }
    return "default";
}

template <class Enum, std::size_t N>
Enum value_of(const std::array<std::pair<Enum, const char*>, N>& names, const std::string& text, Enum fallback)
{
    for (const auto& [entry, name] : names) {
        if (text == name) {
            return entry;
        }
    }
    return fallback;
}

// The sort key of a light and whether the order ascends by it.
std::pair<double, bool> sort_key(IterationOrder order, const Location& p)
{
    switch (order) {
    case IterationOrder::LeftRight:
        return {p.GetX(), true};
    case IterationOrder::FrontBack:
        return {p.GetY(), false};
    case IterationOrder::TopBottom:
        return {p.GetZ(), false};
    case IterationOrder::Clockwise:
        return {Vector3(p.GetX(), p.GetY(), 0.0).GetAzimuth(), false};
    case IterationOrder::InOut:
        return {Vector3::FromPoints(Point(0.0, 0.0), Point(p.GetX(), p.GetY())).GetLength(), true};
    default:
        return {0.0, true};
    }
}

void shuffle(LightList& lights)
{
    for (std::size_t i = lights.size(); i > 1; --i) {
        auto j = static_cast<std::size_t>(QirMath::random(0.0, static_cast<double>(i)));
        std::swap(lights[i - 1], lights[std::min(j, i - 1)]);
    }
}

AnimationPtr copy_of(const AnimationPtr& animation)
{
    return animation ? animation->Clone() : std::make_shared<ConstantAnimation>(0.0);
}

} // namespace

LightIteratorEffect::LightIteratorEffect(const std::string& name, uint32_t layer, IterationOrder order,
                                         IterationMode mode, double offset, bool preamble, bool invertOrder)
    : ColorAnimationEffect(name, layer, false)
    , Order(order)
    , Mode(mode)
    , Offset(offset)
    , Preamble(preamble)
    , InvertOrder(invertOrder)
    , lightAnimations_(std::make_shared<LightAnimationMap>())
    , EffectGroup(std::make_shared<Group>())
{
}

std::string LightIteratorEffect::OrderToName(IterationOrder order)
{
    return name_of(order_names(), order);
}

std::string LightIteratorEffect::ModeToName(IterationMode mode)
{
    return name_of(mode_names(), mode);
}

IterationOrder LightIteratorEffect::NameToOrder(const std::string& name, IterationOrder fallback)
{
    return value_of(order_names(), name, fallback);
}

IterationMode LightIteratorEffect::NameToMode(const std::string& name, IterationMode fallback)
{
    return value_of(mode_names(), name, fallback);
}

void LightIteratorEffect::Serialize(JSONNode* node) const
{
    ColorAnimationEffect::Serialize(node);
    SerializeValue(node, OrderKey, OrderToName(Order));
    SerializeValue(node, ModeKey, ModeToName(Mode));
    SerializeValue(node, OffsetKey, Offset);
    SerializeValue(node, PreambleKey, Preamble);
    SerializeValue(node, InvertOrderKey, InvertOrder);
}

void LightIteratorEffect::Deserialize(const JSONNode* node)
{
    ColorAnimationEffect::Deserialize(node);
    std::string text;
    DeserializeValue(node, OrderKey, &text, std::string());
    Order = NameToOrder(text, IterationOrder::Group);
    DeserializeValue(node, ModeKey, &text, std::string());
    Mode = NameToMode(text, IterationMode::Cycle);
    DeserializeValue(node, OffsetKey, &Offset, 0.0);
    DeserializeValue(node, PreambleKey, &Preamble, true);
    DeserializeValue(node, InvertOrderKey, &InvertOrder, false);
}

std::string LightIteratorEffect::GetTypeName() const
{
    return "qirstream.LightIteratorEffect";
}

void LightIteratorEffect::UpdateGroup(const GroupPtr& group)
{
    EffectGroup = group ? group : std::make_shared<Group>();
    BindAnimations();
}

void LightIteratorEffect::BindAnimations()
{
    BuildLightAnimations(EffectGroup);
    AnimationEffect::BindAnimations();
}

AnimationListPtr LightIteratorEffect::GetAnimations()
{
    auto animations = std::make_shared<AnimationList>();
    animations->reserve(lightAnimations_->size() * 4);
    for (const auto& entry : *lightAnimations_) {
        animations->insert(animations->end(), entry.second->begin(), entry.second->end());
    }
    return animations;
}

LightList LightIteratorEffect::OrderLights(const GroupPtr& group) const
{
    LightList lights;
    if (const LightListPtr groupLights = group ? group->GetLights() : nullptr) {
        for (const LightPtr& light : *groupLights) {
            if (light) {
                lights.push_back(light);
            }
        }
    }
    if (Order == IterationOrder::Random) {
        shuffle(lights);
        return lights;
    }
    if (Order < IterationOrder::LeftRight || Order > IterationOrder::InOut) {
        return lights;
    }
    const bool ascending = sort_key(Order, Location()).second != InvertOrder;
    std::stable_sort(lights.begin(), lights.end(), [this, ascending](const LightPtr& a, const LightPtr& b) {
        const double ka = sort_key(Order, a->GetPosition()).first;
        const double kb = sort_key(Order, b->GetPosition()).first;
        return ascending ? ka < kb : kb < ka;
    });
    return lights;
}

std::shared_ptr<LightIteratorEffect::LightAnimations> LightIteratorEffect::BuildSequences(std::size_t place,
                                                                                          std::size_t count) const
{
    const double repeat = Mode == IterationMode::Single ? 0.0 : Animation::Endless;
    std::array<std::shared_ptr<SequenceAnimation>, 4> sequences;
    for (auto& sequence : sequences) {
        sequence = std::make_shared<SequenceAnimation>(repeat);
    }
    const std::array<const AnimationPtr*, 4> channels = {&R, &G, &B, &A};
    auto add_pause = [&sequences](std::size_t steps, double offset) {
        const auto pause =
            std::make_shared<TweenAnimation>(0.0, 0.0, static_cast<double>(steps) * offset, TweenType::Linear);
        for (auto& sequence : sequences) {
            sequence->AddAnimation(pause, "");
        }
    };
    auto add_play = [&sequences, &channels]() {
        for (std::size_t c = 0; c < sequences.size(); ++c) {
            sequences[c]->AddAnimation(copy_of(*channels[c]), "");
        }
    };
    const std::size_t after = count - 1 - place;
    if (place > 0) {
        add_pause(place, Offset);
    }
    add_play();
    if (after > 0) {
        add_pause(after, Offset);
    }
    if (Mode == IterationMode::Bounce) {
        if (after > 0) {
            add_pause(after, Offset);
        }
        add_play();
        if (place > 0) {
            add_pause(place, Offset);
        }
    }
    return std::make_shared<LightAnimations>(LightAnimations{sequences[0], sequences[1], sequences[2], sequences[3]});
}

void LightIteratorEffect::BuildLightAnimations(const GroupPtr& group)
{
    lightAnimations_->clear();
    const LightList lights = OrderLights(group);
    for (std::size_t place = 0; place < lights.size(); ++place) {
        const std::string& id = lights[place]->GetId();
        if (lightAnimations_->count(id) == 0) {
            lightAnimations_->emplace(id, BuildSequences(place, lights.size()));
        }
    }
}

Color LightIteratorEffect::GetColor(const LightPtr& light)
{
    const auto found = lightAnimations_->find(light->GetId());
    if (found == lightAnimations_->end()) {
        return Color();
    }
    const LightAnimations& sequences = *found->second;
    Color color(sequences[0]->GetValue(), sequences[1]->GetValue(), sequences[2]->GetValue(), sequences[3]->GetValue());
    ApplyIntensity(color);
    if (OpacityBoundToIntensity) {
        color.SetAlpha(sequences[3]->GetValue() * color.GetCurrentBrightness());
    }
    return color;
}

} // namespace qirstream

#include "qirstream/effects/EffectBuilderRows.h"

#include "qirstream/effects/Action.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/Channel.h"
#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/CurveAnimation.h"
#include "qirstream/effects/FramesAnimation.h"
#include "qirstream/effects/LightIteratorEffect.h"
#include "qirstream/effects/LightScript.h"
#include "qirstream/effects/LightSourceEffect.h"
#include "qirstream/effects/MultiChannelEffect.h"
#include "qirstream/effects/RandomAnimation.h"
#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/SphereLightSourceEffect.h"
#include "qirstream/effects/TweenAnimation.h"
#include "qirstream/model/ObjectBuilder.h"

#include <mutex>

namespace qirstream {

namespace {

template <class T>
std::shared_ptr<Serializable> make_default(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<T>();
}

template <class T>
std::shared_ptr<Serializable> make_named_effect(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<T>("", 0);
}

std::shared_ptr<Serializable> make_area_effect(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<AreaEffect>("", 0, false);
}

std::shared_ptr<Serializable> make_light_iterator_effect(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<LightIteratorEffect>("", 0, IterationOrder::Group, IterationMode::Cycle, 0.0, true, false);
}

std::once_flag registerOnce;

// Rows are in place before main runs, for every program that links this library.
const bool registeredAtLoad = (EffectBuilderRows::Register(), true);

} // namespace

void EffectBuilderRows::Register()
{
    std::call_once(registerOnce, [] {
        // A new serialisable class of this folder gets a row here: its type name (the text its
        // GetTypeName returns) and make_default<Class>, or a maker of its own when its
        // constructor needs arguments.
        ObjectBuilder::RegisterRow(LightScript::TypeName, make_default<LightScript>);
        ObjectBuilder::RegisterRow("qirstream.ConstantAnimation", make_default<ConstantAnimation>);
        ObjectBuilder::RegisterRow("qirstream.Rand", make_default<RandomAnimation>);
        ObjectBuilder::RegisterRow("qirstream.CurveAnimation", make_default<CurveAnimation>);
        ObjectBuilder::RegisterRow("qirstream.SequenceAnimation", make_default<SequenceAnimation>);
        ObjectBuilder::RegisterRow("qirstream.TweenAnimation", make_default<TweenAnimation>);
        ObjectBuilder::RegisterRow("qirstream.FramesAnimation", make_default<FramesAnimation>);
        ObjectBuilder::RegisterRow("qirstream.Channel", make_default<Channel>);
        ObjectBuilder::RegisterRow("qirstream.AreaEffect", make_area_effect);
        ObjectBuilder::RegisterRow("qirstream.LightSourceEffect", make_named_effect<LightSourceEffect>);
        ObjectBuilder::RegisterRow("qirstream.SphereLightSourceEffect", make_named_effect<SphereLightSourceEffect>);
        ObjectBuilder::RegisterRow("qirstream.LightIteratorEffect", make_light_iterator_effect);
        ObjectBuilder::RegisterRow("qirstream.MultiChannelEffect", make_named_effect<MultiChannelEffect>);
        ObjectBuilder::RegisterRow("qirstream.Action", make_default<Action>);
    });
}

} // namespace qirstream

#include "qirstream/model/ObjectBuilder.h"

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

#include "qirstream/model/Area.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/CuboidArea.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Location.h"
#include "qirstream/model/Scene.h"
#include "qirstream/model/Zone.h"


namespace qirstream {

namespace {

using Maker = std::shared_ptr<Serializable> (*)(const std::shared_ptr<BridgeSettings>&);

template <class T>
std::shared_ptr<Serializable> make_default(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<T>();
}

std::shared_ptr<Serializable> make_bridge(const std::shared_ptr<BridgeSettings>& settings)
{
    return std::make_shared<Bridge>(settings);
}

std::shared_ptr<Serializable> make_area_effect(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<AreaEffect>("", 0, false);
}

template <class T>
std::shared_ptr<Serializable> make_named_effect(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<T>("", 0);
}

std::shared_ptr<Serializable> make_light_iterator_effect(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<LightIteratorEffect>(
        "", 0, IterationOrder::Group, IterationMode::Cycle, 0.0, true, false);
}

struct Row {
    const char* typeName;
    Maker make;
};

// One row per class that can be read back by type name. A new serialisable
// class gets a row here: its type name (the text its GetTypeName returns) and
// make_default<Class>, or a maker of its own when its constructor needs
// arguments. Names are matched exactly: no trimming, no case folding, no
// short forms.
const Row kRows[] = {
    {LightScript::TypeName, make_default<LightScript>},
    {"qirstream.Light", make_default<Light>},
    {"qirstream.Color", make_default<Color>},
    {"qirstream.Location", make_default<Location>},
    {"qirstream.Bridge", make_bridge},
    {"qirstream.Group", make_default<Group>},
    {"qirstream.Area", make_default<Area>},
    {"qirstream.CuboidArea", make_default<CuboidArea>},
    {"qirstream.Scene", make_default<Scene>},
    {"qirstream.Zone", make_default<Zone>},
    {"qirstream.ConstantAnimation", make_default<ConstantAnimation>},
    {"qirstream.Rand", make_default<RandomAnimation>},
    {"qirstream.CurveAnimation", make_default<CurveAnimation>},
    {"qirstream.SequenceAnimation", make_default<SequenceAnimation>},
    {"qirstream.TweenAnimation", make_default<TweenAnimation>},
    {"qirstream.FramesAnimation", make_default<FramesAnimation>},
    {"qirstream.Channel", make_default<Channel>},
    {"qirstream.AreaEffect", make_area_effect},
    {"qirstream.LightSourceEffect", make_named_effect<LightSourceEffect>},
    {"qirstream.SphereLightSourceEffect", make_named_effect<SphereLightSourceEffect>},
    {"qirstream.LightIteratorEffect", make_light_iterator_effect},
    {"qirstream.MultiChannelEffect", make_named_effect<MultiChannelEffect>},
    {"qirstream.Action", make_default<Action>},
};

} // namespace

ObjectBuilder::ObjectBuilder(std::shared_ptr<BridgeSettings> bridgeSettings)
    : bridgeSettings_(std::move(bridgeSettings))
{
}

std::shared_ptr<Serializable> ObjectBuilder::Build(std::string typeName)
{
    for (const Row& row : kRows) {
        if (typeName == row.typeName) {
            return row.make(bridgeSettings_);
        }
    }
    return {};
}

} // namespace qirstream

#include "qirstream/effects/MultiChannelEffect.h"

#include "qirstream/effects/Vector3.h"

#include <limits>

namespace qirstream {

const char* const MultiChannelEffect::ChannelsKey = "Channels";

namespace {

constexpr double Farthest = std::numeric_limits<double>::max();

double distance(const Location& channel, const Location& light)
{
    return Vector3::FromLocations(channel, light).GetLength();
}

// The nearest light; the earliest wins ties. Sets the distance found.
std::size_t closest_light(const LightList& lights, const Location& position, double& best)
{
    std::size_t chosen = 0;
    best = Farthest;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const double d = distance(position, lights[i]->GetPosition());
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    return chosen;
}

// The channel whose nearest light is closest; the earliest wins ties.
std::size_t closest_channel(const ChannelList& channels, const LightList& lights)
{
    std::size_t chosen = 0;
    double best = Farthest;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        double d = Farthest;
        closest_light(lights, channels[i]->GetPosition(), d);
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    return chosen;
}

double value_of(const AnimationPtr& animation)
{
    return animation ? animation->GetValue() : 0.0;
}

} // namespace

MultiChannelEffect::MultiChannelEffect(const std::string& name, uint32_t layer)
    : AnimationEffect(name, layer)
    , Channels(std::make_shared<ChannelList>())
    , EffectGroup(std::make_shared<Group>())
{
}

void MultiChannelEffect::Serialize(JSONNode* node) const
{
    AnimationEffect::Serialize(node);
    SerializeList(node, ChannelsKey, Channels);
}

void MultiChannelEffect::Deserialize(const JSONNode* node)
{
    AnimationEffect::Deserialize(node);
    DeserializeList(node, &Channels, ChannelsKey);
    UpdateChannelMap();
}

std::string MultiChannelEffect::GetTypeName() const
{
    return "qirstream.MultiChannelEffect";
}

void MultiChannelEffect::UpdateGroup(const GroupPtr& group)
{
    EffectGroup = group ? group : std::make_shared<Group>();
    UpdateChannelMap();
}

void MultiChannelEffect::Enable()
{
    UpdateChannelMap();
    AnimationEffect::Enable();
}

AnimationListPtr MultiChannelEffect::GetAnimations()
{
    auto animations = std::make_shared<AnimationList>();
    animations->reserve(Channels->size() * 4);
    for (const ChannelPtr& channel : *Channels) {
        for (const AnimationPtr& animation : {channel->GetR(), channel->GetG(), channel->GetB(), channel->GetA()}) {
            if (animation) {
                animations->push_back(animation);
            }
        }
    }
    return animations;
}

void MultiChannelEffect::SetChannels(const ChannelListPtr& channels)
{
    Channels = channels ? channels : std::make_shared<ChannelList>();
    UpdateChannelMap();
}

void MultiChannelEffect::AddChannel(const ChannelPtr& channel)
{
    if (channel) {
        Channels->push_back(channel);
    }
    UpdateChannelMap();
}

void MultiChannelEffect::ClearChannels()
{
    Channels->clear();
    channelMap_.clear();
}

ChannelPtr MultiChannelEffect::GetChannelOf(const std::string& lightId) const
{
    const auto found = channelMap_.find(lightId);
    return found == channelMap_.end() ? nullptr : found->second;
}

void MultiChannelEffect::UpdateChannelMap()
{
    channelMap_.clear();
    if (Channels->empty() || !EffectGroup->GetLights()) {
        return;
    }
    LightList lights;
    const LightListPtr groupLights = EffectGroup->GetLights();
    for (const LightPtr& light : *groupLights) {
        if (light) {
            lights.push_back(light);
        }
    }
    while (!lights.empty()) {
        ChannelList channels = *Channels;
        while (!channels.empty() && !lights.empty()) {
            const std::size_t channel = closest_channel(channels, lights);
            double unused = Farthest;
            const std::size_t light = closest_light(lights, channels[channel]->GetPosition(), unused);
            channelMap_.emplace(lights[light]->GetId(), channels[channel]);
            channels.erase(channels.begin() + static_cast<std::ptrdiff_t>(channel));
            lights.erase(lights.begin() + static_cast<std::ptrdiff_t>(light));
        }
    }
}

Color MultiChannelEffect::GetColor(const LightPtr& light)
{
    const auto found = channelMap_.find(light->GetId());
    if (found == channelMap_.end()) {
        return Color();
    }
    const Channel& channel = *found->second;
    Color color(value_of(channel.GetR()), value_of(channel.GetG()), value_of(channel.GetB()), value_of(channel.GetA()));
    ApplyIntensity(color);
    return color;
}

} // namespace qirstream

#pragma once

#include "qirstream/effects/AnimationEffect.h"
#include "qirstream/effects/Channel.h"

#include <map>
#include <string>

namespace qirstream {

// Colours every light of the group from one of a few positioned channels.
// Lights are spread evenly over the channels, closest pairs first, so every
// channel gets one light before any gets a second.
class MultiChannelEffect : public AnimationEffect {
public:
    static const char* const ChannelsKey; // "Channels"

    MultiChannelEffect(const std::string& name, uint32_t layer);
    ~MultiChannelEffect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    // An empty pointer counts as a group without lights.
    void UpdateGroup(const GroupPtr& group) override;
    Color GetColor(const LightPtr& light) override;
    void Enable() override;
    void RenderUpdate() override {}
    // R, G, B and A of every channel, in channel order.
    AnimationListPtr GetAnimations() override;

    const ChannelListPtr& GetChannels() const { return Channels; }
    // An empty pointer counts as an empty list.
    void SetChannels(const ChannelListPtr& channels);
    void AddChannel(const ChannelPtr& channel);
    void ClearChannels();

    // The channel that colours the light id; empty when it has none.
    ChannelPtr GetChannelOf(const std::string& lightId) const;

private:
    void UpdateChannelMap();

    ChannelListPtr Channels;
    GroupPtr EffectGroup;
    std::map<std::string, ChannelPtr> channelMap_;
};

} // namespace qirstream

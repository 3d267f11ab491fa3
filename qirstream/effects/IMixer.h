#pragma once

#include "qirstream/effects/Effect.h"
#include "qirstream/model/Group.h"

#include <memory>
#include <string>

namespace qirstream {

// Blends layered effects into one colour per light of a group, once per frame.
class IMixer {
public:
    virtual ~IMixer() = default;
    virtual void AddEffect(const EffectPtr& effect) = 0;
    virtual void AddEffects(const EffectListPtr& effects) = 0;
    virtual GroupPtr GetGroup() = 0;
    virtual void Render() = 0;
    virtual void SetGroup(const GroupPtr& group) = 0;
    virtual EffectPtr GetEffectByName(const std::string& name) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

using IMixerPtr = std::shared_ptr<IMixer>;

} // namespace qirstream

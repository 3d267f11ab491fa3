#pragma once

#include "qirstream/effects/Animation.h"
#include "qirstream/model/Location.h"

#include <memory>
#include <vector>

namespace qirstream {

// One positioned colour source of a multi-channel effect: the effect's player
// advances the four animations and the effect reads their values.
class Channel : public Serializable {
public:
    static const char* const PositionKey; // "Position"

    Channel();
    Channel(const Location& position, const AnimationPtr& r, const AnimationPtr& g, const AnimationPtr& b,
            const AnimationPtr& a);
    ~Channel() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

    const Location& GetPosition() const { return Position; }
    void SetPosition(const Location& position);
    const AnimationPtr& GetR() const { return R; }
    void SetR(const AnimationPtr& r) { R = r; }
    const AnimationPtr& GetG() const { return G; }
    void SetG(const AnimationPtr& g) { G = g; }
    const AnimationPtr& GetB() const { return B; }
    void SetB(const AnimationPtr& b) { B = b; }
    const AnimationPtr& GetA() const { return A; }
    void SetA(const AnimationPtr& a) { A = a; }

private:
    Location Position;
    AnimationPtr R;
    AnimationPtr G;
    AnimationPtr B;
    AnimationPtr A;
};

using ChannelPtr = std::shared_ptr<Channel>;
using ChannelList = std::vector<ChannelPtr>;
using ChannelListPtr = std::shared_ptr<ChannelList>;

} // namespace qirstream

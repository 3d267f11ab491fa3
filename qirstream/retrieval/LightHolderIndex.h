#pragma once

#include "qirstream/model/Bridge.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qirstream {

// Where each physical light of a bridge is held: the entertainment groups and the zones whose
// physical lights include it. Kept for the lists it was last brought to; the handlers (and others)
// change a list by replacing it, and never change a group's lights in place, so when a list is
// replaced only the groups that left it or came into it are looked at: a light update costs what
// it changes, and so does a message that replaces a list, not the bridge's size.
class LightHolderIndex {
public:
    struct Holder {
        GroupPtr group;
        LightPtr light;
        bool zone = false;
    };

    // The holders of the light, groups first, each in the order of its list, each group with its
    // first light of that id.
    const std::vector<Holder>& Of(const Bridge& bridge, const std::string& lightId);

private:
    struct Holders {
        std::vector<Holder> holders;
        // The lists' order they are in.
        unsigned order = 0;
    };

    template <class List>
    void Follow(std::shared_ptr<List>& held, const std::shared_ptr<List>& now, bool zone);
    void Add(const GroupPtr& group, bool zone);
    void Remove(const GroupPtr& group);
    void Sort(Holders& holders) const;

    // The lists the index follows, held so that a new list is never taken for them.
    GroupListPtr Groups;
    ZoneListPtr Zones;
    // Each group and zone of those lists with its place in its list.
    std::unordered_map<const Group*, std::size_t> Places;
    // Counts the changes of the lists' order.
    unsigned Order = 0;
    std::unordered_map<std::string, Holders> ByLight;
};

} // namespace qirstream

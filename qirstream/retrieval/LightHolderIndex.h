#pragma once

#include "qirstream/model/Bridge.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qirstream {

// Where each physical light of a bridge is held: the entertainment groups and the zones whose
// physical lights include it. Built in one walk over the bridge's lists and kept while they stay
// the same lists (the handlers replace a list to change it), so that a light update costs what it
// changes, not the bridge's size.
class LightHolderIndex {
public:
    struct Holder {
        GroupPtr group;
        LightPtr light;
        bool zone = false;
    };

    // The holders of the light, groups first, each group with its first light of that id.
    const std::vector<Holder>& Of(const Bridge& bridge, const std::string& lightId);
    void Forget();

private:
    void Build(const GroupListPtr& groups, const ZoneListPtr& zones);
    void Add(const GroupPtr& group, bool zone);

    // The lists the index was built from, held so that a new list is never taken for them.
    bool Built = false;
    GroupListPtr Groups;
    ZoneListPtr Zones;
    std::unordered_map<std::string, std::vector<Holder>> Holders;
};

} // namespace qirstream

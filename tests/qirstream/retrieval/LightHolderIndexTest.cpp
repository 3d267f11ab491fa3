// The holders of each lamp follow the bridge's lists as they are replaced: a group that left a list
// holds no lamp any more, a new one holds its own, groups come before zones.

#include "qirstream/retrieval/LightHolderIndex.h"

#include "qirstream/model/BridgeSettings.h"
#include "qirstream/retrieval/LightNodeReader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace qirstream {
namespace {

template <class T>
std::shared_ptr<T> Holding(const std::string& id, std::initializer_list<const char*> lamps) {
    auto holder = std::make_shared<T>();
    holder->SetId(id);
    auto lights = std::make_shared<LightList>();
    for (const char* lamp : lamps) {
        auto light = std::make_shared<Light>();
        light->SetId(lamp);
        lights->push_back(light);
    }
    holder->SetPhysicalLights(lights);
    return holder;
}

// "<id>" for a group's holding, "zone <id>" for a zone's; each holds the group's own first lamp.
std::vector<std::string> Holders(LightHolderIndex& index, const Bridge& bridge, const std::string& lamp) {
    std::vector<std::string> names;
    for (const LightHolderIndex::Holder& holder : index.Of(bridge, lamp)) {
        EXPECT_EQ(holder.light, LightNodeReader::FirstLightWithId(holder.group->GetPhysicalLights(), lamp));
        names.push_back((holder.zone ? "zone " : "") + holder.group->GetId());
    }
    return names;
}

TEST(LightHolderIndexTest, HoldersFollowTheListsAsTheyAreReplaced) {
    Bridge bridge("", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    const GroupPtr a = Holding<Group>("a", {"l1", "l2", "l1"});
    const GroupPtr b = Holding<Group>("b", {"l2"});
    const ZonePtr z = Holding<Zone>("z", {"l1"});
    bridge.SetGroups(std::make_shared<GroupList>(GroupList{a, b}));
    bridge.SetZones(std::make_shared<ZoneList>(ZoneList{z}));
    LightHolderIndex index;
    EXPECT_EQ(Holders(index, bridge, "l1"), (std::vector<std::string>{"a", "zone z"}));
    EXPECT_EQ(Holders(index, bridge, "l2"), (std::vector<std::string>{"a", "b"}));

    // b leaves, c comes: c is a group, so before the zone.
    const GroupPtr c = Holding<Group>("c", {"l1", "l3"});
    bridge.SetGroups(std::make_shared<GroupList>(GroupList{a, c}));
    EXPECT_EQ(Holders(index, bridge, "l1"), (std::vector<std::string>{"a", "c", "zone z"}));
    EXPECT_EQ(Holders(index, bridge, "l2"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Holders(index, bridge, "l3"), (std::vector<std::string>{"c"}));

    // A copy of a group takes its place, as a writer that changes a group does.
    const GroupPtr copy = std::make_shared<Group>(*a);
    bridge.SetGroups(std::make_shared<GroupList>(GroupList{copy, c}));
    ASSERT_EQ(index.Of(bridge, "l2").size(), 1u);
    EXPECT_EQ(index.Of(bridge, "l2").front().group, copy);

    bridge.SetZones(std::make_shared<ZoneList>());
    EXPECT_EQ(Holders(index, bridge, "l1"), (std::vector<std::string>{"a", "c"}));
    bridge.SetGroups(nullptr);
    EXPECT_TRUE(index.Of(bridge, "l1").empty());
    EXPECT_TRUE(index.Of(bridge, "l3").empty());

    // Another bridge's lists take the place of the first's.
    Bridge other("", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    other.SetGroups(std::make_shared<GroupList>(GroupList{b}));
    other.SetZones(std::make_shared<ZoneList>(ZoneList{z}));
    EXPECT_EQ(Holders(index, other, "l1"), (std::vector<std::string>{"zone z"}));
    EXPECT_EQ(Holders(index, other, "l2"), (std::vector<std::string>{"b"}));
}

}  // namespace
}  // namespace qirstream

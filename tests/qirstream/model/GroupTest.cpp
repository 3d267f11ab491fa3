#include "qirstream/model/CloneList.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Zone.h"
#include "common/params/ParamName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace qirstream;

struct OwnerNameCase {
    const char* ownerName;
    const char* friendly;
    const char* device;
    const char* display;
};

class GroupOwnerNameTest : public ::testing::TestWithParam<OwnerNameCase> {};

TEST_P(GroupOwnerNameTest, SplitsAtTheNumberSign)
{
    Group group;
    group.SetOwnerName(GetParam().ownerName);
    EXPECT_EQ(group.GetFriendlyOwnerName(), GetParam().friendly);
    EXPECT_EQ(group.GetOwnerDeviceName(), GetParam().device);
    EXPECT_EQ(group.GetOwnerDisplayName(), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupOwnerNameTest,
    ::testing::Values(OwnerNameCase {"", "", "", ""}, OwnerNameCase {"App#Mac", "App", "Mac", "App (Mac)"},
        OwnerNameCase {"App", "App", "", "App"}, OwnerNameCase {"#", "", "", ""},
        OwnerNameCase {"App#", "App", "", "App"}, OwnerNameCase {"#Mac", "", "Mac", " (Mac)"},
        OwnerNameCase {"a#b#c", "a#b#c", "", "a#b#c"}),
    [](const auto& row) { return corvane::test::param_name(row.param.ownerName); });

// The event stream renames a group's owner on its worker while the application clones the bridge
// (and its groups) on another thread: each copy holds one whole owner name.
TEST(GroupTest, OwnerNameWrittenOnOneThreadIsCopiedWhole)
{
    const std::string names[] = {"Music app on the living room computer#Desk", "Game#Console with a long name"};
    auto group = std::make_shared<Group>();
    group->SetOwnerName(names[0]);
    std::atomic<bool> writing {true};
    std::thread events([&] {
        for (int round = 1; round < 20000; ++round) {
            group->SetOwnerName(names[round % 2]);
        }
        writing = false;
    });
    bool whole = true;
    while (writing) {
        const Group copy(*group);
        const std::string name = copy.GetOwnerName();
        whole = whole && (name == names[0] || name == names[1]);
        group->GetOwnerDisplayName();
    }
    events.join();
    EXPECT_TRUE(whole) << "a copy held a half-written owner name";
}

TEST(GroupTest, NewGroupWritesDefaultsAndThreeEmptyArrays)
{
    Group group;
    EXPECT_EQ(group.SerializeToString(),
        "{\n\t\"type\" : \"qirstream.Group\",\n\t\"Id\" : \"\",\n\t\"GroupedLightId\" : \"\",\n\t\"Name\" : \"\",\n"
        "\t\"ClassType\" : \"other\",\n\t\"Lights\" : [],\n\t\"PhysicalLights\" : [],\n\t\"Scenes\" : []\n}");
    EXPECT_TRUE(group.GetOnState());
    EXPECT_EQ(group.GetBrightnessState(), 1.0);
    EXPECT_TRUE(group.GetProxyNode().isReachable);
    EXPECT_NE(group.GetChannelToPhysicalLightsMap(), nullptr);
}

TEST(GroupTest, ClassTypeTextsBothWays)
{
    const std::pair<GroupClass, const char*> rows[] = {{GROUPCLASS_TV, "tv"}, {GROUPCLASS_FREE, "free"},
        {GROUPCLASS_SCREEN, "screen"}, {GROUPCLASS_MUSIC, "music"}, {GROUPCLASS_3DSPACE, "3dspace"},
        {GROUPCLASS_OTHER, "other"}};
    for (const auto& [value, text] : rows) {
        Group written;
        written.SetClassType(value);
        Group read;
        read.DeserializeFromString(written.SerializeToString());
        EXPECT_EQ(read.GetClassType(), value) << text;
        EXPECT_EQ(Group::GroupClassToText(value), text);
    }
    Group group;
    group.SetClassType(static_cast<GroupClass>(7));
    EXPECT_NE(group.SerializeToString().find("\"ClassType\" : \"other\""), std::string::npos);
    for (const char* text : {R"({"ClassType":"TV"})", R"({"ClassType":"cinema"})", "{}"}) {
        Group read;
        read.SetClassType(GROUPCLASS_TV);
        read.DeserializeFromString(text);
        EXPECT_EQ(read.GetClassType(), GROUPCLASS_OTHER) << text;
    }
}

TEST(GroupTest, RoundTripKeepsPersistedFieldsAndDropsRuntimeState)
{
    Group group;
    group.SetId("7");
    group.SetGroupedLightId("gl-7");
    group.SetName("TV area");
    group.SetClassType(GROUPCLASS_SCREEN);
    group.AddLight("1", "Left", "CVLS01", "strip", true, -0.5, 0.25, 0.75);
    group.GetPhysicalLights()->push_back(std::make_shared<Light>("p1", Location(), "Lamp", "LCT", "bulb", true, true, 3));
    group.GetScenes()->push_back(std::make_shared<Scene>("s1", "t1", "Relax", "", "img"));
    group.SetActive(true);
    group.SetOwner("app");
    group.SetOnState(false);
    group.SetBrightnessState(0.3);

    Group read;
    read.DeserializeFromString(group.SerializeToString());
    EXPECT_EQ(read.GetId(), "7");
    EXPECT_EQ(read.GetGroupedLightId(), "gl-7");
    EXPECT_EQ(read.GetName(), "TV area");
    EXPECT_EQ(read.GetClassType(), GROUPCLASS_SCREEN);
    ASSERT_EQ(read.GetLights()->size(), 1u);
    EXPECT_EQ(read.GetLights()->front()->GetPosition().GetZ(), 0.75);
    ASSERT_EQ(read.GetPhysicalLights()->size(), 1u);
    EXPECT_EQ(read.GetPhysicalLights()->front()->GetPointsCapable(), 3);
    ASSERT_EQ(read.GetScenes()->size(), 1u);
    EXPECT_EQ(read.GetScenes()->front()->GetName(), "Relax");
    EXPECT_FALSE(read.IsActive());
    EXPECT_EQ(read.GetOwner(), "");
    EXPECT_TRUE(read.GetOnState());
    EXPECT_EQ(read.GetBrightnessState(), 1.0);
    EXPECT_EQ(read.SerializeToString(), group.SerializeToString());
}

TEST(GroupTest, ReadingWithoutListsEmptiesThem)
{
    Group group;
    group.AddLight("1", "a", "m", "x", true, 0, 0);
    group.DeserializeFromString(R"({"Id":"3"})");
    EXPECT_TRUE(group.GetLights()->empty());
    EXPECT_TRUE(group.GetPhysicalLights()->empty());
    EXPECT_TRUE(group.GetScenes()->empty());
}

TEST(GroupTest, AddLightRefreshesTheChannelWithTheSameId)
{
    Group group;
    group.AddLight("1", "old", "m1", "bulb", true, 0.1, 0.2);
    group.AddLight("2", "other", "m2", "bulb", true, 0, 0);
    group.GetLights()->front()->SetIdV1("v1-1");
    group.GetLights()->front()->SetDynamic(true);

    Light update("1", Location(0.5, 0.5, 0.5), "new", "m9", "strip", false, true, 5);
    update.SetColor(Color(1, 0, 0));
    group.AddLight(update);

    ASSERT_EQ(group.GetLights()->size(), 2u);
    const auto lights = group.GetLights();
    const Light& channel = *lights->front();
    EXPECT_EQ(channel.GetName(), "new");
    EXPECT_EQ(channel.GetModel(), "m9");
    EXPECT_EQ(channel.GetPosition().GetX(), 0.5);
    EXPECT_FALSE(channel.IsReachable());
    EXPECT_EQ(channel.GetColor(), Color(1, 0, 0));
    // Fields outside the refreshed five keep their values.
    EXPECT_EQ(channel.GetIdV1(), "v1-1");
    EXPECT_TRUE(channel.IsDynamic());
    EXPECT_EQ(channel.GetArchetype(), "bulb");
    EXPECT_EQ(channel.GetPointsCapable(), 0);
    EXPECT_FALSE(channel.IsOn());
}

TEST(GroupTest, AddLightClampsCoordinatesAndStoresACopy)
{
    Group group;
    group.AddLight("1", "a", "m", "x", true, 2.5, -3);
    const auto added = group.GetLights();
    const Location& position = added->front()->GetPosition();
    EXPECT_EQ(position.GetX(), 1);
    EXPECT_EQ(position.GetY(), -1);
    EXPECT_EQ(position.GetZ(), 0);

    Light light("9", Location(), "n", "m", "a", true, false, 0);
    group.AddLight(light);
    light.SetName("changed");
    EXPECT_EQ(group.GetLights()->back()->GetName(), "n");
}

TEST(GroupTest, PhysicalLightsOfAChannelFollowTheMap)
{
    Group group;
    auto lamp = [](const char* id, const char* name) {
        return std::make_shared<Light>(id, Location(), name, "", "", true, false, 0);
    };
    group.GetPhysicalLights()->push_back(lamp("a", "first a"));
    group.GetPhysicalLights()->push_back(lamp("b", "b"));
    group.GetPhysicalLights()->push_back(lamp("a", "second a"));
    (*group.GetChannelToPhysicalLightsMap())["0"] = {"b", "missing", "a", "b"};
    auto channel = lamp("0", "");
    auto lights = group.GetPhysicalLightsForChannel(channel);
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0]->GetId(), "b");
    EXPECT_EQ(lights[1]->GetName(), "first a");
    EXPECT_EQ(lights[2], lights[0]);
    EXPECT_TRUE(group.GetPhysicalLightsForChannel(lamp("1", "")).empty());
}

TEST(GroupTest, CloneCopiesLightListsAndSharesScenesAndMap)
{
    Group group;
    group.AddLight("1", "a", "m", "x", true, 0, 0);
    group.GetPhysicalLights()->push_back(std::make_shared<Light>());
    std::unique_ptr<Group> clone(group.Clone());

    clone->GetLights()->front()->SetName("changed");
    clone->GetLights()->push_back(std::make_shared<Light>());
    clone->GetPhysicalLights()->push_back(std::make_shared<Light>());
    EXPECT_EQ(group.GetLights()->size(), 1u);
    EXPECT_EQ(group.GetLights()->front()->GetName(), "a");
    EXPECT_EQ(group.GetPhysicalLights()->size(), 1u);

    clone->GetScenes()->push_back(std::make_shared<Scene>());
    EXPECT_EQ(group.GetScenes()->size(), 1u);
    EXPECT_EQ(clone->GetChannelToPhysicalLightsMap(), group.GetChannelToPhysicalLightsMap());

    // A plain copy shares every holder.
    Group copy(group);
    EXPECT_EQ(copy.GetLights(), group.GetLights());
}

TEST(GroupTest, CloneListOfGroupsKeepsZonesAsZones)
{
    auto empty = std::make_shared<GroupList>();
    auto emptyCopy = clone_list(empty);
    EXPECT_NE(emptyCopy, empty);
    EXPECT_TRUE(emptyCopy->empty());

    auto groups = std::make_shared<GroupList>();
    groups->push_back(std::make_shared<Group>());
    groups->push_back(std::make_shared<Zone>());
    auto copy = clone_list(groups);
    ASSERT_EQ(copy->size(), 2u);
    EXPECT_NE(copy->at(0), groups->at(0));
    EXPECT_EQ(copy->at(0)->GetTypeName(), "qirstream.Group");
    EXPECT_NE(std::dynamic_pointer_cast<Zone>(copy->at(1)), nullptr);
}

#include "qirstream/model/Zone.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qirstream;

TEST(ZoneTest, NewZoneWritesGroupMembersThenArchetypeAndIdV1)
{
    Zone zone;
    EXPECT_EQ(zone.SerializeToString(),
        "{\n\t\"type\" : \"qirstream.Zone\",\n\t\"Id\" : \"\",\n\t\"GroupedLightId\" : \"\",\n\t\"Name\" : \"\",\n"
        "\t\"ClassType\" : \"other\",\n\t\"Lights\" : [],\n\t\"PhysicalLights\" : [],\n\t\"Scenes\" : [],\n"
        "\t\"Archetype\" : \"other\",\n\t\"IdV1\" : \"\"\n}");
    zone.SetArchetype(static_cast<ZoneArchetype>(9));
    EXPECT_NE(zone.SerializeToString().find("\"Archetype\" : \"other\""), std::string::npos);
}

TEST(ZoneTest, ArchetypeIsReadExactly)
{
    const std::pair<const char*, ZoneArchetype> cases[] = {
        {R"({"Archetype":"computer"})", ZONEARCHETYPE_COMPUTER},
        {R"({"Archetype":"Computer"})", ZONEARCHETYPE_OTHER},
        {R"({"Archetype":""})", ZONEARCHETYPE_OTHER},
        {R"({"Archetype":"living_room"})", ZONEARCHETYPE_OTHER},
        {R"({})", ZONEARCHETYPE_OTHER},
    };
    for (const auto& [text, expected] : cases) {
        Zone zone;
        zone.SetArchetype(ZONEARCHETYPE_COMPUTER);
        zone.SetIdV1("old");
        zone.DeserializeFromString(text);
        EXPECT_EQ(zone.GetArchetype(), expected) << text;
        EXPECT_EQ(zone.GetIdV1(), "") << text;
    }
}

TEST(ZoneTest, ReadBackThroughTheBuilderIsAZone)
{
    Zone zone;
    zone.SetId("z1");
    zone.SetArchetype(ZONEARCHETYPE_COMPUTER);
    zone.SetIdV1("/groups/4");
    JSONNode node = JSONNode::make_object();
    zone.Serialize(&node);
    auto read = std::dynamic_pointer_cast<Zone>(Serializable::DeserializeObject(&node));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetId(), "z1");
    EXPECT_EQ(read->GetArchetype(), ZONEARCHETYPE_COMPUTER);
    EXPECT_EQ(read->GetIdV1(), "/groups/4");
}

TEST(ZoneTest, CloneCopiesLightsAndScenesAndSharesPhysicalLights)
{
    Zone zone;
    zone.SetArchetype(ZONEARCHETYPE_COMPUTER);
    zone.SetIdV1("4");
    zone.AddLight("1", "a", "m", "x", true, 0, 0);
    zone.GetScenes()->push_back(std::make_shared<Scene>("s", "", "Scene", "", ""));
    std::unique_ptr<Zone> clone(zone.Clone());

    EXPECT_EQ(clone->GetArchetype(), ZONEARCHETYPE_COMPUTER);
    EXPECT_EQ(clone->GetIdV1(), "4");
    clone->GetLights()->front()->SetName("changed");
    clone->GetScenes()->front()->SetName("changed");
    clone->GetScenes()->push_back(std::make_shared<Scene>());
    EXPECT_EQ(zone.GetLights()->front()->GetName(), "a");
    EXPECT_EQ(zone.GetScenes()->front()->GetName(), "Scene");
    EXPECT_EQ(zone.GetScenes()->size(), 1u);
    EXPECT_EQ(clone->GetPhysicalLights(), zone.GetPhysicalLights());
    EXPECT_EQ(clone->GetChannelToPhysicalLightsMap(), zone.GetChannelToPhysicalLightsMap());
}

TEST(ZoneTest, GetSceneFindsTheFirstExactId)
{
    Zone zone;
    zone.GetScenes()->push_back(std::make_shared<Scene>("abc", "", "first", "", ""));
    zone.GetScenes()->push_back(std::make_shared<Scene>("abc", "", "second", "", ""));
    ASSERT_NE(zone.GetScene("abc"), nullptr);
    EXPECT_EQ(zone.GetScene("abc")->GetName(), "first");
    EXPECT_EQ(zone.GetScene("ABC"), nullptr);
    EXPECT_EQ(zone.GetScene("x"), nullptr);
    zone.SetScenes(nullptr);
    EXPECT_EQ(zone.GetScene("abc"), nullptr);
}

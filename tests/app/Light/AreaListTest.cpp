#include "common/app/LightApiRig.h"
#include "LightSimRig.h"

#include <gtest/gtest.h>

namespace Qir {
namespace {

using qirstream::FeedbackMessage;
using Qir::test::LightApiRig;
using Qir::test::SimBridge;

// The light API with a bridge model put straight into its SDK object, as a finished connect
// leaves it; the simulator is the bridge that the requests reach.
class AreaListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        model = Qir::test::MakeSimModel(sim);
        second = std::make_shared<qirstream::Group>();
        second->SetId("second");
        second->SetName("Desk");
        second->SetPhysicalLights(Qir::test::MakeLights({model.lightIds[0]}));
        model.bridge->GetGroups()->push_back(second);
        Inject();
        sim.ClearRequests();
    }

    void Inject() {
        rig.api->GetSdk()->SetActiveBridgeReference(model.bridge);
        rig.api->GetController()->SetActiveBridge(model.bridge);
    }

    void AddEntry(const std::string& id, const std::string& zone, const std::string& bridgeId, float brightness) {
        rig.configuration->core.GetEntertainmentGroups().Add(
            Core::Config::EntertainmentGroup(id, zone, bridgeId, brightness));
    }

    void FinishConnect() {
        rig.api->EnqueueFeedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_CONNECT,
                                                 FeedbackMessage::ID_USERPROCEDURE_FINISHED, nullptr));
        Deliver();
    }

    void Deliver() {
        while (rig.api->ProcessFeedback()) {
        }
    }

    std::vector<EntertainmentArea> Areas() {
        int32_t selected = 0;
        std::vector<EntertainmentArea> areas;
        rig.api->GetAreas(selected, areas);
        return areas;
    }

    std::vector<std::string> EntryIds() {
        std::vector<std::string> ids;
        const auto& entries = rig.configuration->core.GetEntertainmentGroups();
        for (std::size_t i = 0; i < entries.Size(); ++i) {
            ids.push_back(entries[i].GetId() + "@" + entries[i].GetBridgeId());
        }
        return ids;
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    LightApiRig rig;
    Qir::test::SimModel model;
    qirstream::GroupPtr second;
    int listenerCalls = 0;
};

TEST_F(AreaListTest, EntriesOfOtherBridgesStayHiddenAndEntriesWithoutABridgeAreAdopted) {
    AddEntry("other-bridge-area", "", "FFFFFFFFFFFFFFFF", 0.3f);
    AddEntry("area", "", "", 0.5f);
    rig.api->AddAreaListener([&] { ++listenerCalls; });
    FinishConnect();

    const auto areas = Areas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].Id, "area");
    EXPECT_FLOAT_EQ(areas[0].Brightness.load(), 0.5f);
    EXPECT_EQ(areas[0].LightCount, 3);
    EXPECT_EQ(areas[1].Id, "second");
    EXPECT_FLOAT_EQ(areas[1].Brightness.load(), 1.0f);
    EXPECT_EQ(rig.api->GetSelectedAreaIndex(), 0);
    EXPECT_EQ(listenerCalls, 1);
    EXPECT_EQ(EntryIds(), (std::vector<std::string>{"other-bridge-area@FFFFFFFFFFFFFFFF", "area@A1B2C3FFFE123456",
                                                    "second@A1B2C3FFFE123456"}));
}

TEST_F(AreaListTest, GroupChangesRefreshTheListOnlyOnceAreasAreReady) {
    AddEntry("third", "zone-of-another-bridge", "FFFFFFFFFFFFFFFF", 0.7f);
    rig.api->AddAreaListener([&] { ++listenerCalls; });
    auto third = std::make_shared<qirstream::Group>();
    third->SetId("third");
    third->SetName("Kitchen");
    model.bridge->GetGroups()->push_back(third);
    rig.api->EnqueueFeedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL,
                                             FeedbackMessage::ID_GROUPLIST_UPDATED, nullptr));
    Deliver();
    EXPECT_EQ(rig.api->GetAreaCount(), 0);  // not ready before a connect finished

    FinishConnect();
    ASSERT_EQ(rig.api->GetAreaCount(), 3);
    EntertainmentArea area;
    ASSERT_TRUE(rig.api->GetArea(2, area));
    EXPECT_EQ(area.LinkedZoneId, "zone-of-another-bridge");  // a new area takes the entry's zone
    listenerCalls = 0;

    // The bridge loses a group: its area and its entry go at the same refresh.
    model.bridge->GetGroups()->erase(model.bridge->GetGroups()->begin() + 1);
    rig.api->EnqueueFeedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL,
                                             FeedbackMessage::ID_GROUPLIST_UPDATED, nullptr));
    Deliver();
    EXPECT_EQ(rig.api->GetAreaIndex("second"), -1);
    EXPECT_EQ(listenerCalls, 1);
    ASSERT_TRUE(rig.api->GetArea(1, area));
    EXPECT_EQ(area.LinkedZoneId, "");  // that zone is not on this bridge: forgotten at the next refresh
    EXPECT_EQ(EntryIds(), (std::vector<std::string>{"third@FFFFFFFFFFFFFFFF", "area@A1B2C3FFFE123456",
                                                    "third@A1B2C3FFFE123456"}));

    // Nothing new and nothing gone: no listener call.
    rig.api->EnqueueFeedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL,
                                             FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED, nullptr));
    Deliver();
    EXPECT_EQ(listenerCalls, 1);

    // A connect procedure starts: the list is not refreshed until it has finished.
    rig.api->EnqueueFeedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_CONNECT,
                                             FeedbackMessage::ID_USERPROCEDURE_STARTED, nullptr));
    Deliver();
    EXPECT_FALSE(rig.api->AreAreasReady());
}

// The lists of a read that failed on its way (emptied, or with part of the bridge's areas and zones)
// say nothing of the bridge: they are shown, but the stored areas keep their brightness and zone,
// and the read that succeeds later takes them up.
TEST_F(AreaListTest, OnlyListsOfAReadThatSucceededChangeTheStoredAreas) {
    AddEntry("area", model.zone->GetId(), corvane::test::simBridgeId, 0.4f);
    AddEntry("second", "", corvane::test::simBridgeId, 0.6f);
    const std::vector<std::string> stored = EntryIds();
    const auto groups = model.bridge->GetGroups();
    const auto zones = model.bridge->GetZones();
    model.bridge->SetListsRead(false);
    model.bridge->SetGroups(std::make_shared<qirstream::GroupList>(qirstream::GroupList{model.area}));
    model.bridge->SetZones(std::make_shared<qirstream::ZoneList>());
    FinishConnect();
    for (const auto id : {FeedbackMessage::ID_GROUPLIST_UPDATED, FeedbackMessage::ID_ZONELIST_UPDATED}) {
        rig.api->EnqueueFeedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, id, nullptr));
    }
    Deliver();
    EXPECT_EQ(EntryIds(), stored);
    EXPECT_EQ(rig.configuration->core.GetEntertainmentGroups()[0].GetLinkedZoneId(), model.zone->GetId());
    ASSERT_EQ(rig.api->GetAreaCount(), 1);
    EntertainmentArea shown;
    ASSERT_TRUE(rig.api->GetArea(0, shown));
    EXPECT_EQ(shown.LinkedZoneId, model.zone->GetId());
    EXPECT_TRUE(Qir::test::ResourceWrites(sim).empty()) << "a zone was brought in line with part of a read";

    model.bridge->SetGroups(groups);
    model.bridge->SetZones(zones);
    model.bridge->SetListsRead(true);
    rig.api->EnqueueFeedback(FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL,
                                             FeedbackMessage::ID_FINISH_RETRIEVING_READY_TO_START, nullptr));
    Deliver();
    const auto areas = Areas();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].LinkedZoneId, model.zone->GetId());
    EXPECT_FLOAT_EQ(areas[0].Brightness.load(), 0.4f);
    EXPECT_FLOAT_EQ(areas[1].Brightness.load(), 0.6f);
    EXPECT_EQ(EntryIds(), stored);
}

TEST_F(AreaListTest, ASelectedGroupThatIsNoAreaLeavesNoSelection) {
    model.bridge->SetSelectedGroup("gone");
    FinishConnect();
    EXPECT_EQ(rig.api->GetSelectedAreaIndex(), -1);
    EXPECT_EQ(rig.api->GetSelectedArea().Id, "");
    rig.api->SetSelectedAreaBrightness(0.2f);
    EXPECT_FLOAT_EQ(rig.configuration->core.GetEntertainmentGroups()[0].GetBrightness(), 1.0f);
}

TEST_F(AreaListTest, ALinkedZoneIsKeptInLineWithItsAreaInOneRequest) {
    AddEntry("area", model.zone->GetId(), corvane::test::simBridgeId, 1.0f);
    model.zone->SetPhysicalLights(Qir::test::MakeLights({model.lightIds[0]}));
    model.zone->SetName("Living room");
    model.zone->SetArchetype(qirstream::ZONEARCHETYPE_OTHER);
    // Keep the sender busy, so that the three zone commands all wait in the queue together.
    ASSERT_EQ(sim.Control("POST", "/control/faults",
                          R"({"method":"PUT","path":"/vorn/v2/resource/light/)" + model.lightIds[2] +
                              R"(","delay_ms":300,"count":1})"),
              200);
    rig.api->GetController()->SetLightOn("", model.lightIds[2], true);
    ASSERT_TRUE(corvane::test::Eventually([&] { return !Qir::test::ResourceWrites(sim).empty(); }));
    FinishConnect();
    rig.api->GetController()->Stop();

    const auto writes = Qir::test::ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].target, "/vorn/v2/resource/zone/" + model.zone->GetId());
    const auto body = support::JSONNode::parse(writes[1].body);
    EXPECT_EQ(body.get("children").size(), 3u);
    EXPECT_EQ(body.get("metadata").get("name").as_string(), "TV area");
    EXPECT_EQ(body.get("metadata").get("archetype").as_string(), "computer");
}

TEST_F(AreaListTest, FindAreaZoneMatchesAComputerZoneWithTheGroupsNameAndExactlyItsLights) {
    FinishConnect();
    auto zones = model.bridge->GetZones();
    auto makeZone = [&](const std::string& id, const std::string& name, std::vector<std::string> lights,
                        qirstream::ZoneArchetype archetype) {
        auto zone = std::make_shared<qirstream::Zone>();
        zone->SetId(id);
        zone->SetName(name);
        zone->SetArchetype(archetype);
        zone->SetPhysicalLights(Qir::test::MakeLights(lights));
        zones->push_back(zone);
    };
    zones->clear();
    makeZone("other-name", "Elsewhere", model.lightIds, qirstream::ZONEARCHETYPE_COMPUTER);
    makeZone("extra-light", "TV area", {model.lightIds[0], model.lightIds[1], model.lightIds[2], "x"},
             qirstream::ZONEARCHETYPE_COMPUTER);
    makeZone("not-computer", "TV area", model.lightIds, qirstream::ZONEARCHETYPE_OTHER);
    EXPECT_EQ(rig.api->FindAreaZone(0), "");
    makeZone("match", "TV area", {model.lightIds[2], model.lightIds[0], model.lightIds[1]},
             qirstream::ZONEARCHETYPE_COMPUTER);
    EXPECT_EQ(rig.api->FindAreaZone(0), "match");
    EXPECT_EQ(rig.api->FindAreaZone(7), "");
}

TEST_F(AreaListTest, PaletteScenesColourTheLightsFromLeftToRight) {
    FinishConnect();
    rig.api->LinkAreaToZone(0, model.zone->GetId());
    // Positions: light 0 at -0.5, light 1 at 0, light 2 at 0.5.
    rig.api->CreatePaletteScene("Sunset", {{0.5f, 0.1f, 0.2f}, {1.0f, 0.3f, 0.4f}}, "image-1");
    const auto writes = Qir::test::ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 1u);
    const auto body = support::JSONNode::parse(writes[0].body);
    std::map<std::string, double> brightness;
    std::map<std::string, double> x;
    for (const auto& action : body.get("actions")) {
        const std::string light = action.get("target").get("rid").as_string();
        brightness[light] = action.get("action").get("dimming").get("brightness").as_float();
        x[light] = action.get("action").get("color").get("xy").get("x").as_float();
    }
    EXPECT_DOUBLE_EQ(brightness[model.lightIds[0]], 50.0);
    EXPECT_NEAR(x[model.lightIds[0]], 0.1, 1e-6);
    EXPECT_NEAR(x[model.lightIds[1]], 0.3, 1e-6);
    EXPECT_NEAR(x[model.lightIds[2]], 0.1, 1e-6);
    EXPECT_EQ(body.get("metadata").get("image").get("rid").as_string(), "image-1");
    EXPECT_EQ(body.get("group").get("rid").as_string(), model.zone->GetId());

    rig.api->CreatePaletteScene("Empty", {}, "");  // nothing to colour with: nothing sent
    EXPECT_EQ(Qir::test::ResourceWrites(sim).size(), 1u);
}

TEST_F(AreaListTest, ALightSwitchedOffShowsInEveryGroupThatHoldsIt) {
    FinishConnect();
    const auto groups = model.bridge->GetGroups();
    for (const auto& group : *groups) {
        const auto lights = group->GetPhysicalLights();
        for (const auto& light : *lights) {
            light->SetOn(true);
        }
        group->SetOnState(true);
    }
    rig.api->SetLightOn(model.lightIds[0], false);
    EXPECT_FALSE(second->GetOnState());  // its only light went off
    EXPECT_TRUE(model.area->GetOnState());
    EntertainmentArea area;
    ASSERT_TRUE(rig.api->GetArea(1, area));
    EXPECT_FALSE(area.OnState);
    rig.api->GetController()->Stop();
    const auto writes = Qir::test::ResourceWrites(sim);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].body, R"({"on":{"on":false}})");
}

TEST_F(AreaListTest, AnAreaWithALinkedZoneIsNeverLinkedAgain) {
    FinishConnect();
    rig.api->LinkAreaToZone(0, "first-zone");
    rig.api->LinkAreaToZone(0, "second-zone");
    rig.api->LinkAreaToZone(5, "nowhere");
    EntertainmentArea area;
    ASSERT_TRUE(rig.api->GetArea(0, area));
    EXPECT_EQ(area.LinkedZoneId, "first-zone");
    EXPECT_TRUE(Qir::test::ResourceWrites(sim).empty());
}

}  // namespace
}  // namespace Qir

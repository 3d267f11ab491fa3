#include "qirstream/model/QirStreamData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qirstream;

namespace {

const auto kSettings = std::make_shared<BridgeSettings>();

// A bridge that is valid (and authorised unless asked otherwise).
BridgePtr known(const std::string& id, bool authorized = true)
{
    auto bridge = std::make_shared<Bridge>(id, "10.0.0." + std::to_string(id.size()), true, kSettings);
    bridge->SetModelId("KWZ002");
    bridge->SetUser("user-" + id);
    bridge->SetClientKey(std::string(32, 'k'));
    bridge->SetIsAuthorized(authorized);
    return bridge;
}

BridgePtr invalid(const std::string& id)
{
    return std::make_shared<Bridge>(id, "10.0.0.9", false, kSettings);
}

BridgePtr found(const std::string& id, const std::string& address, bool factoryNew = false)
{
    auto bridge = std::make_shared<Bridge>(id, address, true, kSettings);
    bridge->SetIsFactoryNew(factoryNew);
    return bridge;
}

BridgeListPtr list_of(std::vector<BridgePtr> bridges)
{
    return std::make_shared<BridgeList>(std::move(bridges));
}

std::vector<std::string> ids(const BridgeListPtr& list)
{
    std::vector<std::string> result;
    for (const auto& bridge : *list) {
        result.push_back(bridge->GetId());
    }
    return result;
}

struct MergeCase {
    const char* what;
    std::vector<BridgePtr> stored;
    std::function<void(QirStreamData&)> act;
    std::vector<std::string> expected;
};

} // namespace

TEST(QirStreamDataTest, NewDocumentHoldsOneEmptyBridge)
{
    QirStreamData data(kSettings);
    ASSERT_EQ(data.GetBridges()->size(), 1u);
    EXPECT_TRUE(data.GetActiveBridge()->IsEmpty());
    EXPECT_EQ(data.GetActiveBridge()->GetBridgeSettings(), kSettings);
    const std::string text = data.SerializeToString();
    EXPECT_EQ(text.rfind("{\n\t\"type\" : \"qirstream.QirStreamData\",\n\t\"Version\" : 0,\n\t\"Bridges\" : [\n\t\t{\n"
                         "\t\t\t\"type\" : \"qirstream.Bridge\",\n",
                  0),
        0u);
    EXPECT_EQ(text.find("qirstream.Bridge", text.find("qirstream.Bridge") + 1), std::string::npos);
}

TEST(QirStreamDataTest, VersionIsKeptAndDefaultsToZero)
{
    QirStreamData data(kSettings);
    data.DeserializeFromString(R"({"Version":5,"Bridges":[]})");
    EXPECT_EQ(data.GetVersion(), 5);
    EXPECT_NE(data.SerializeToString().find("\"Version\" : 5,"), std::string::npos);
    data.DeserializeFromString(R"({"Bridges":[]})");
    EXPECT_EQ(data.GetVersion(), 0);
}

TEST(QirStreamDataTest, EmptyDocumentListGrowsOnDemand)
{
    QirStreamData data(kSettings);
    data.DeserializeFromString(R"({"Bridges":[]})");
    EXPECT_TRUE(data.GetBridges()->empty());
    EXPECT_TRUE(data.GetActiveBridge()->IsEmpty());
    EXPECT_EQ(data.GetBridges()->size(), 1u);
}

TEST(QirStreamDataTest, ElementsThatBuildNoBridgeAreSkipped)
{
    QirStreamData data(kSettings);
    data.DeserializeFromString(
        R"({"Bridges":[{"type":"qirstream.Group"},{"Id":"x"},{"type":"qirstream.Bridge","Id":"b"},7,null]})");
    EXPECT_EQ(ids(data.GetBridges()), std::vector<std::string>({"b"}));
}

TEST(QirStreamDataTest, ListOperations)
{
    const MergeCase cases[] = {
        {"invalid active dropped", {known("A"), invalid("B")}, [](QirStreamData& d) { d.SetActiveBridge(known("C")); },
            {"A", "C"}},
        {"valid active kept", {known("A"), known("B")}, [](QirStreamData& d) { d.SetActiveBridge(known("C")); },
            {"A", "B", "C"}},
        {"same id moves to the end", {known("A"), known("B"), known("C")},
            [](QirStreamData& d) { d.SetActiveBridge(known("A")); }, {"B", "C", "A"}},
        {"empty list", {}, [](QirStreamData& d) { d.SetActiveBridge(known("C")); }, {"C"}},
        {"remove first of two", {known("A"), known("B"), known("A", false)},
            [](QirStreamData& d) { EXPECT_TRUE(d.RemoveBridge(known("A"))); }, {"B", "A"}},
        {"remove unknown", {known("A")}, [](QirStreamData& d) { EXPECT_FALSE(d.RemoveBridge(known("Z"))); }, {"A"}},
        {"reset", {known("A"), known("B")}, [](QirStreamData& d) { d.ResetActiveBridge(); }, {"A", ""}},
        {"reset empty", {}, [](QirStreamData& d) { d.ResetActiveBridge(); }, {""}},
        {"clear", {known("A"), known("B")}, [](QirStreamData& d) { d.Clear(); }, {""}},
    };
    for (const MergeCase& c : cases) {
        QirStreamData data(kSettings);
        data.SetBridges(list_of(c.stored));
        c.act(data);
        EXPECT_EQ(ids(data.GetBridges()), c.expected) << c.what;
    }
}

TEST(QirStreamDataTest, UpdateFromSearchScenarios)
{
    struct SearchCase {
        const char* what;
        std::vector<BridgePtr> stored;
        std::vector<BridgePtr> results;
        bool result;
        std::vector<std::string> expected;
    };
    const SearchCase cases[] = {
        {"both move, active stays", {known("A"), known("B")},
            {found("B", "10.1.1.2"), found("A", "10.1.1.1")}, true, {"A", "B"}},
        {"older one becomes active", {known("A"), known("B")}, {found("A", "10.1.1.1")}, true, {"B", "A"}},
        {"invalid active dropped", {known("A"), invalid("B")}, {found("A", "10.1.1.1")}, true, {"A"}},
        {"not authorised is ignored", {known("A", false)}, {found("A", "10.1.1.1")}, false, {"A"}},
        {"unknown results ignored", {known("A")}, {found("Z", "10.1.1.9")}, false, {"A"}},
        {"no results", {known("A")}, {}, false, {"A"}},
    };
    for (const SearchCase& c : cases) {
        QirStreamData data(kSettings);
        data.SetBridges(list_of(c.stored));
        std::vector<std::string> oldAddresses;
        std::vector<std::string> oldUsers;
        for (const auto& bridge : c.stored) {
            oldAddresses.push_back(bridge->GetIpAddress());
            oldUsers.push_back(bridge->GetUser());
            bridge->SetIsValidIp(false);
        }
        EXPECT_EQ(data.UpdateFromSearch(list_of(c.results)), c.result) << c.what;
        EXPECT_EQ(ids(data.GetBridges()), c.expected) << c.what;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            const BridgePtr& stored = c.stored[i];
            std::string expectedAddress = oldAddresses[i];
            bool updated = false;
            for (const auto& result : c.results) {
                if (result->GetId() == stored->GetId() && stored->IsValidAndAuthorized()) {
                    expectedAddress = result->GetIpAddress();
                    updated = true;
                    break;
                }
            }
            EXPECT_EQ(stored->GetIpAddress(), expectedAddress) << c.what << " " << stored->GetId();
            EXPECT_EQ(stored->IsValidIp(), updated) << c.what << " " << stored->GetId();
            // Only the address and the flag are taken from a result.
            EXPECT_EQ(stored->GetUser(), oldUsers[i]) << c.what;
        }
    }
}

TEST(QirStreamDataTest, QueriesAgainstSearchResults)
{
    QirStreamData data(kSettings);
    data.SetBridges(list_of({known("A"), invalid("B"), known("C")}));
    EXPECT_EQ(ids(data.GetValidBridges()), std::vector<std::string>({"C", "A"}));
    EXPECT_TRUE(data.IsActiveBridgeIn(list_of({found("x", "1.1.1.1"), found("C", "1.1.1.2")})));
    EXPECT_FALSE(data.IsActiveBridgeIn(list_of({})));
    EXPECT_TRUE(data.IsActiveBridgeFactoryNew(list_of({found("C", "1.1.1.2", true)})));
    EXPECT_FALSE(data.IsActiveBridgeFactoryNew(list_of({found("C", "1.1.1.2", false), found("C", "1.1.1.3", true)})));
    EXPECT_FALSE(data.GetActiveBridge()->IsFactoryNew());

    auto gen3 = found("n3", "1.1.1.4");
    gen3->SetModelId("KWZ003");
    auto beta = found("nb", "1.1.1.5");
    beta->SetModelId("KWZ002_BETA");
    auto gen2 = found("n2", "1.1.1.6");
    gen2->SetModelId("KWZ002");
    auto newer = data.GetNewBridgesOfGeneration3(list_of({gen3, gen2, beta}));
    ASSERT_EQ(newer->size(), 2u);
    EXPECT_EQ(newer->at(0), gen3);
    EXPECT_EQ(newer->at(1), beta);
}

TEST(QirStreamDataTest, WrongTypesGiveDefaultsWithoutFailing)
{
    QirStreamData data(kSettings);
    ASSERT_TRUE(data.DeserializeFromString(R"({"Version":"7x","Bridges":[{"type":"qirstream.Bridge","Name":12,
        "Id":null,"IpAddress":["1.2.3.4"],"IsValidIp":"yes","MaxNoStreamingSessions":1e300,"Groups":5,
        "Zones":{"type":"qirstream.Zone"},"SelectedGroup":{"a":1}}]})"));
    EXPECT_EQ(data.GetVersion(), 7);
    ASSERT_EQ(data.GetBridges()->size(), 1u);
    const Bridge& bridge = *data.GetBridges()->front();
    EXPECT_EQ(bridge.GetName(), "12");
    EXPECT_EQ(bridge.GetId(), "");
    EXPECT_EQ(bridge.GetIpAddress(), "");
    EXPECT_FALSE(bridge.IsValidIp());
    EXPECT_EQ(bridge.GetMaxNoStreamingSessions(), 2147483647);
    EXPECT_TRUE(bridge.GetGroups()->empty());
    EXPECT_TRUE(bridge.GetZones()->empty());
    EXPECT_EQ(bridge.GetSelectedGroup(), "");
    EXPECT_EQ(bridge.GetStatus(), BRIDGE_EMPTY);
}

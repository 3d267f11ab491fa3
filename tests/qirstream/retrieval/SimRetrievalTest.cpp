#include "../bridge/BridgeSimSupport.h"
#include "ResultWaiter.h"
#include "common/files/ScratchFolder.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/retrieval/BridgeConfigRetriever.h"
#include "qirstream/retrieval/ConfigRetriever.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qirstream {
namespace {

using corvane::test::SimBridge;
using qirstream::test::ResultWaiter;

std::vector<std::string> Targets(const SimBridge& sim)
{
    std::vector<std::string> targets;
    for (const auto& request : sim.Requests()) {
        targets.push_back(request.method + " " + request.target);
    }
    return targets;
}

class SimRetrievalTest : public ::testing::Test {
protected:
    void Use(const std::string& fixture)
    {
        sim = &SimBridge::Get(fixture);
        ASSERT_TRUE(sim->Started());
        sim->Reset();
        sim->ClearRequests();
    }

    std::shared_ptr<IBridgeHttpClient> client = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    SimBridge* sim = nullptr;
    ResultWaiter waiter;
};

TEST_F(SimRetrievalTest, VersionTwoRunReadsEveryPageInOrder)
{
    Use("one-area.json");
    ASSERT_EQ(sim->Control("POST", "/control/settings", R"({"pageSize":1})"), 200);
    auto bridge = corvane::test::PairedBridge(*sim, true);
    bridge->SetAppId("");
    auto retriever = std::make_shared<BridgeConfigRetriever>(client, false);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    ASSERT_EQ(waiter.Result(), OPERATION_SUCCESS);

    const std::string resource = "GET /vorn/v2/resource/";
    const std::vector<std::string> expected = {
        std::string("GET /api/") + corvane::test::simUser + "/config",
        "GET /auth/v1",
        resource + "device", resource + "device?cursor=p2", resource + "device?cursor=p3", resource + "device?cursor=p4",
        resource + "zigbee_connectivity", resource + "zigbee_connectivity?cursor=p2",
        resource + "zigbee_connectivity?cursor=p3", resource + "zigbee_connectivity?cursor=p4",
        resource + "entertainment", resource + "entertainment?cursor=p2", resource + "entertainment?cursor=p3",
        resource + "entertainment?cursor=p4",
        resource + "bridge",
        resource + "light", resource + "light?cursor=p2", resource + "light?cursor=p3",
        resource + "zone",
        resource + "entertainment_configuration",
        resource + "scene",
        "GET /eventstream/vorn/v2",
    };
    EXPECT_EQ(Targets(*sim), expected);

    const auto copy = waiter.ResultBridge();
    EXPECT_EQ(copy->GetId(), "A1B2C3FFFE123456");
    EXPECT_EQ(copy->GetName(), "Qir Bridge");
    EXPECT_EQ(copy->GetModelId(), "KWZ002");
    EXPECT_EQ(copy->GetMaxNoStreamingSessions(), 1);
    EXPECT_EQ(copy->GetAppId(), corvane::test::simAppId);
    EXPECT_TRUE(copy->IsAuthorized());
    EXPECT_TRUE(copy->IsValidIp());
    EXPECT_FALSE(copy->IsBusy());
    EXPECT_TRUE(copy->AreListsRead());

    ASSERT_EQ(copy->GetZones()->size(), 1u);
    const ZonePtr zone = copy->GetZones()->at(0);
    EXPECT_EQ(zone->GetName(), "Living room");
    EXPECT_EQ(zone->GetIdV1(), "1");
    ASSERT_EQ(zone->GetPhysicalLights()->size(), 3u);
    EXPECT_EQ(zone->GetPhysicalLights()->at(0)->GetName(), "Left lamp");
    ASSERT_TRUE(zone->GetScenes());
    ASSERT_EQ(zone->GetScenes()->size(), 1u);
    EXPECT_EQ(zone->GetScenes()->at(0)->GetName(), "Relax");
    EXPECT_EQ(zone->GetScenes()->at(0)->GetTag(), "Sc3neRelax00001");

    ASSERT_EQ(copy->GetGroups()->size(), 1u);
    const GroupPtr area = copy->GetGroups()->at(0);
    EXPECT_EQ(area->GetName(), "TV area");
    EXPECT_EQ(area->GetClassType(), GROUPCLASS_SCREEN);
    EXPECT_FALSE(area->IsActive());
    ASSERT_EQ(area->GetLights()->size(), 3u);
    ASSERT_EQ(area->GetPhysicalLights()->size(), 3u);
    const LightPtr left = area->GetPhysicalLights()->at(0);
    EXPECT_EQ(left->GetName(), "Left lamp");
    EXPECT_EQ(left->GetModel(), "CVLB02");
    EXPECT_TRUE(left->IsReachable());
    EXPECT_DOUBLE_EQ(left->GetPosition().GetX(), -0.8);
    EXPECT_DOUBLE_EQ(left->GetPosition().GetY(), 0.8);
    EXPECT_DOUBLE_EQ(area->GetLights()->at(2)->GetPosition().GetZ(), -0.2);
    const auto channels = *area->GetChannelToPhysicalLightsMap();
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels.begin()->second, std::vector<std::string>{left->GetId()});
}

TEST_F(SimRetrievalTest, VersionTwoRunStopsAtTheFirstFailure)
{
    struct Case {
        const char* fault;
        const char* lastRequest;
        bool authorized;
        bool validIp;
        // The lists of the read before are kept until the resources are asked for.
        bool listsRead;
    } cases[] = {
        {R"({"path": "/auth/v1", "status": 403})", "GET /auth/v1", false, true, true},
        {R"({"path": "/vorn/v2/resource/light", "status": 503})", "GET /vorn/v2/resource/light", true, false, false},
        {R"({"path": "/vorn/v2/resource/zone", "status": 200, "body": "{}"})", "GET /vorn/v2/resource/zone", true, false,
         false},
        {R"({"path": "/eventstream/vorn/v2", "status": 503})", "GET /eventstream/vorn/v2", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Use("one-area.json");
        ASSERT_EQ(sim->Control("POST", "/control/faults", c.fault), 200);
        auto retriever = std::make_shared<BridgeConfigRetriever>(client, false);
        ResultWaiter result;
        auto bridge = corvane::test::PairedBridge(*sim, true);
        bridge->SetListsRead(true);
        ASSERT_TRUE(retriever->Execute(bridge, result.Callback(), nullptr));
        ASSERT_TRUE(result.WaitFor(1));
        EXPECT_EQ(result.Result(), OPERATION_FAILED);
        EXPECT_EQ(result.ResultBridge()->IsAuthorized(), c.authorized);
        EXPECT_EQ(result.ResultBridge()->IsValidIp(), c.validIp);
        EXPECT_EQ(result.ResultBridge()->AreListsRead(), c.listsRead);
        const auto targets = Targets(*sim);
        ASSERT_FALSE(targets.empty());
        EXPECT_EQ(targets.back(), c.lastRequest);
        EXPECT_EQ(result.Calls(), 1);
    }
}

// The gradient fixture under the bridge id that the shared test certificates are made for.
std::string GradientFixtureForSharedPki()
{
    std::string text = corvane::test::ReadFile(std::string(CORVANE_SOURCE_DIR) + "/tools/bridge-sim/fixtures/gradient-strip.json");
    for (auto at = text.find("A1B2C3FFFE654321"); at != std::string::npos; at = text.find("A1B2C3FFFE654321")) {
        text.replace(at, 16, corvane::test::simBridgeId);
    }
    const std::string path = corvane::test::ScratchFolder::for_process() / "retrieval-gradient-strip.json";
    std::ofstream(path) << text;
    return path;
}

TEST_F(SimRetrievalTest, VersionOneGradientStripAndScenes)
{
    corvane::test::BridgeSimProcess gradientSim(corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
        {"--fixture", GradientFixtureForSharedPki()});
    ASSERT_TRUE(gradientSim.started()) << gradientSim.output();
    support::set_additional_bridge_ca_certificates(
        corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    bridge->SetHostAndPort("127.0.0.1", std::to_string(gradientSim.port("https")));
    bridge->SetId(corvane::test::simBridgeId);
    bridge->SetModelId("KWZ002");
    bridge->SetUser(corvane::test::simUser);
    auto retriever = std::make_shared<ConfigRetriever>(client, false, 1);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    ASSERT_EQ(waiter.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(waiter.ResultBridge(), bridge);
    EXPECT_TRUE(bridge->AreListsRead());

    const GroupPtr area = bridge->FindGroup("210");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetName(), "Strip area");
    EXPECT_EQ(area->GetClassType(), GROUPCLASS_TV);
    ASSERT_EQ(area->GetLights()->size(), 8u);
    for (int segment = 0; segment < 7; ++segment) {
        EXPECT_EQ(area->GetLights()->at(segment)->GetId(), std::to_string(100 + segment));
        EXPECT_EQ(area->GetLights()->at(segment)->GetModel(), "MRV002");
    }
    EXPECT_DOUBLE_EQ(area->GetLights()->at(6)->GetPosition().GetZ(), -0.4);
    EXPECT_EQ(area->GetLights()->at(7)->GetId(), "6");
    ASSERT_EQ(area->GetPhysicalLights()->size(), 2u);
    EXPECT_EQ(area->GetPhysicalLights()->at(0)->GetId(), "5");
    ASSERT_EQ(area->GetScenes()->size(), 1u);
    EXPECT_EQ(area->GetScenes()->at(0)->GetName(), "Glow");
    EXPECT_EQ(bridge->GetMaxNoStreamingSessions(), 1);
}

TEST_F(SimRetrievalTest, VersionOneBusyBridgeAndForeignOwner)
{
    Use("two-areas-one-busy.json");
    auto bridge = corvane::test::PairedBridge(*sim, false);
    auto retriever = std::make_shared<ConfigRetriever>(client, false, 1);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    ASSERT_EQ(waiter.Result(), OPERATION_SUCCESS);
    EXPECT_TRUE(bridge->IsBusy());
    const GroupPtr foreign = bridge->FindGroup("201");
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(foreign->IsActive());
    EXPECT_EQ(foreign->GetOwner(), corvane::test::simOtherUser);
    EXPECT_FALSE(foreign->GetOwnerName().empty());
    EXPECT_EQ(foreign->GetProxyNode().mode.empty(), false);
}

TEST_F(SimRetrievalTest, VersionOneUnknownKeyIsUnauthorised)
{
    Use("one-area.json");
    auto bridge = corvane::test::PairedBridge(*sim, false);
    bridge->SetUser("unknownkey0123456789abcdefghijklmnopqrs");
    auto retriever = std::make_shared<ConfigRetriever>(client, false, 1);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_FAILED);
    EXPECT_FALSE(bridge->IsAuthorized());
    EXPECT_TRUE(bridge->IsValidIp());
}

} // namespace
} // namespace qirstream

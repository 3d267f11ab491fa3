#include "LightSimRig.h"
#include "common/app/LightApiRig.h"
#include "common/wait/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace Qir {
namespace {

using corvane::test::BridgeSimProcess;
using qirstream::FeedbackMessage;

std::vector<int> DrainIds(QirAPI& api) {
    std::vector<int> ids;
    auto handle = api.AddFeedbackListener([&](const FeedbackMessage& m) { ids.push_back(m.GetId()); }, {}, {}, {});
    while (api.ProcessFeedback()) {
    }
    return ids;
}

// A simulator with DTLS, and the light API's SDK object streaming its area.
struct StreamingRig {
    struct TrustTheSimulatorsRoots {
        TrustTheSimulatorsRoots() { corvane::test::SimBridge::Get("one-area.json"); }
    };

    StreamingRig()
        : sim{corvane::test::bridge_sim_binary(),
              corvane::test::PkiDir(),
              {"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--link-pressed"},
              BridgeSimProcess::Dtls::on} {}

    void StartStreaming() {
        ASSERT_TRUE(sim.started());
        sdk = rig.api->GetSdk();
        sdk->GetConfig()->GetStreamSettings()->SetStreamingPort(sim.port("dtls"));
        sdk->ConnectToBridgeWithIp("127.0.0.1:" + std::to_string(sim.port("https")));
        ASSERT_TRUE(sdk->IsBridgeReady()) << sdk->GetBridgeStatus();
        rig.api->Activate(false);
        ASSERT_TRUE(sdk->IsBridgeStreaming()) << sdk->GetBridgeStatus();
        ASSERT_TRUE(corvane::test::AreaActive(sim));
    }

    TrustTheSimulatorsRoots trust;
    BridgeSimProcess sim;
    Qir::test::LightApiRig rig;
    std::shared_ptr<QirAPI::QirStreamCustom> sdk;
};

// A streaming session over DTLS with the simulator, ended by the loss of every network link.
TEST(StreamingTearDownTest, NetworkLossWhileStreamingQueuesStreamingThenBridgeDisconnected) {
    StreamingRig streaming;
    ASSERT_NO_FATAL_FAILURE(streaming.StartStreaming());
    BridgeSimProcess& sim = streaming.sim;
    Qir::test::LightApiRig& rig = streaming.rig;
    const auto sdk = streaming.sdk;
    DrainIds(*rig.api);

    const auto start = std::chrono::steady_clock::now();
    rig.networkMonitor->NotifyDisconnected(false, false);
    rig.api->WaitForRecovery();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("tear-down after network loss while streaming: %.1f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
    EXPECT_LT(took, std::chrono::seconds(10));

    EXPECT_NE(rig.api->GetSdk(), sdk);
    EXPECT_FALSE(corvane::test::AreaActive(sim));
    // The network loss is scripted while loopback still carries the event stream: the bridge's
    // event for the released area may come in before the stream ends, as a group-list update.
    std::vector<int> ids = DrainIds(*rig.api);
    std::erase(ids, FeedbackMessage::ID_GROUPLIST_UPDATED);
    EXPECT_EQ(ids, (std::vector<int>{FeedbackMessage::ID_STREAMING_DISCONNECTED, FeedbackMessage::ID_BRIDGE_DISCONNECTED}));
}

// The stop at the tear-down after a network loss is refused: the SDK object made in place of the
// stopped one takes the area over and releases it once the network is back and the bridge answers.
TEST(StreamingTearDownTest, AnAreaWhoseStopWasRefusedAtANetworkLossIsReleasedWhenTheNetworkIsBack) {
    StreamingRig streaming;
    ASSERT_NO_FATAL_FAILURE(streaming.StartStreaming());
    BridgeSimProcess& sim = streaming.sim;
    Qir::test::LightApiRig& rig = streaming.rig;
    const auto sdk = streaming.sdk;

    const std::string refuseTheArea =
        R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","status":503})";
    ASSERT_EQ(sim.control("POST", "/control/faults", refuseTheArea).status, 200);
    rig.networkMonitor->NotifyDisconnected(false, false);
    rig.api->WaitForRecovery();
    ASSERT_NE(rig.api->GetSdk(), sdk);
    ASSERT_TRUE(corvane::test::AreaActive(sim)) << "the stop was not refused";

    ASSERT_EQ(sim.control("DELETE", "/control/faults").status, 200);
    rig.networkMonitor->NotifyConnected(true, false);
    rig.api->WaitForRecovery();
    EXPECT_TRUE(corvane::test::Eventually([&] { return !corvane::test::AreaActive(sim); }, std::chrono::seconds(30)))
        << sim.control("GET", "/control/state").body;
}

}  // namespace
}  // namespace Qir

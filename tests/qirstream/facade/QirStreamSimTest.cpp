#include "../bridge/BridgeSimSupport.h"

#include "common/log/LogSinkCapture.h"
#include "common/netns/ForgedPortUnreachable.h"
#include "common/netns/NetworkNamespace.h"
#include "common/sim/UdpRelay.h"
#include "qirstream/bridge/ContactBound.h"
#include "qirstream/facade/QirStream.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qirstream {
namespace {

using corvane::test::AreaActive;
using corvane::test::BridgeSimProcess;
using corvane::test::Eventually;
using corvane::test::FramesReceived;

class QirStreamSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.output();
        support::set_additional_bridge_ca_certificates(
            corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
        ASSERT_TRUE(sim.warm_up_https());
        folder = std::filesystem::temp_directory_path() / ("corvane-facade-sim-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);

        auto& app = *config->GetAppSettings();
        app.SetAutoStartAtConnection(false);
        app.SetUseRenderThread(true);
        app.SetBridgeFileName((folder / "bridge.json").string());
        config->GetStreamSettings()->SetStreamingPort(sim.port("dtls"));
        MakeFacade();
    }

    void MakeFacade() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ids.clear();
        }
        facade = std::make_unique<QirStream>(config);
        facade->RegisterFeedbackCallback([this](const FeedbackMessage& message) {
            std::lock_guard<std::mutex> lock(mutex);
            ids.push_back(message.GetId());
        });
    }

    void TearDown() override {
        if (facade) {
            facade->ShutDown(true);
            facade.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void ConnectAndActivate() {
        facade->ConnectToBridgeWithIp("127.0.0.1:" + std::to_string(sim.port("https")));
        ASSERT_TRUE(facade->IsBridgeReady()) << facade->GetBridgeStatus();
        EXPECT_EQ(facade->GetConnectionOutcome(), ConnectionOutcome::ReadyToStream);
        EXPECT_EQ(facade->GetActiveBridge()->GetId(), corvane::test::simBridgeId);
        ASSERT_TRUE(facade->GetKnownBridges());
        EXPECT_EQ(facade->GetKnownBridges()->size(), 1u);
        EXPECT_FALSE(AreaActive(sim));

        facade->Activate();
        ASSERT_TRUE(facade->IsBridgeStreaming()) << facade->GetBridgeStatus();
        EXPECT_TRUE(AreaActive(sim));
        EXPECT_TRUE(Eventually([&] { return FramesReceived(sim) > 0; }));
    }

    bool Heard(int id) {
        std::lock_guard<std::mutex> lock(mutex);
        for (int seen : ids) {
            if (seen == id) return true;
        }
        return false;
    }

    BridgeSimProcess sim{corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
        {"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--link-pressed"},
        BridgeSimProcess::Dtls::on};
    std::filesystem::path folder;
    std::shared_ptr<Config> config = std::make_shared<Config>("corvane", "facadetest", "", "en", "US");
    std::unique_ptr<QirStream> facade;
    std::mutex mutex;
    std::vector<int> ids;
};

TEST_F(QirStreamSimTest, ShutDownWhileStreamingLeavesTheAreaInactive) {
    ConnectAndActivate();
    facade->ShutDown(false);
    EXPECT_FALSE(AreaActive(sim));
    const auto frames = facade->GetStreamFrameCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no condition to wait for: nothing may happen
    EXPECT_EQ(facade->GetStreamFrameCount(), frames);
    EXPECT_TRUE(Heard(FeedbackMessage::ID_FINISH_ACTIVATING_ACTIVE));
}

TEST_F(QirStreamSimTest, ShutDownWithoutWaitingStillEndsTheSession) {
    ConnectAndActivate();
    facade->ShutDown(true);
    EXPECT_FALSE(AreaActive(sim));
    facade.reset();
    EXPECT_FALSE(AreaActive(sim));
}

// The area's stops the simulator has received, also those it refused.
int AreaStops(const BridgeSimProcess& sim) {
    int stops = 0;
    for (const auto& request : support::JSONNode::parse(sim.control("GET", "/control/requests").body)) {
        const std::string target = request.get("target").as_string();
        stops += request.get("method").as_string() == "PUT" &&
                 target.find("/entertainment_configuration/") != std::string::npos &&
                 request.get("body").as_string().find(R"("stop")") != std::string::npos;
    }
    return stops;
}

// A quit as the program makes it: the session ends, an area left claimed is released, the SDK
// shuts down. Each of these roads may send the area's stop; one that the bridge refuses is sent
// once, not again by the next road a few milliseconds later.
TEST_F(QirStreamSimTest, AStopRefusedAtTheQuitIsSentOnce) {
    ConnectAndActivate();
    corvane::test::LogSinkCapture log;
    ASSERT_EQ(sim.control("POST", "/control/faults",
                          R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*","status":503})")
                  .status,
              200);
    const int stopsBefore = AreaStops(sim);
    facade->Deactivate();
    facade->Deactivate();
    facade->ShutDown(false);
    EXPECT_TRUE(AreaActive(sim)) << "the stop was not refused";
    EXPECT_EQ(log.count("The entertainment area could not be released: the bridge refused it (status 503)"), 1);
    EXPECT_EQ(AreaStops(sim) - stopsBefore, 1);
}

TEST_F(QirStreamSimTest, AStopSentBeforeTheQuitAndRefusedDuringItIsSentAgainByTheQuit) {
    ConnectAndActivate();
    ASSERT_EQ(sim.control("POST", "/control/faults",
                          R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*",)"
                          R"("status":503,"delay_ms":1500,"count":1})")
                  .status,
              200);
    const int stopsBefore = AreaStops(sim);
    facade->DeactivateAsync();
    ASSERT_TRUE(Eventually([&] { return AreaStops(sim) > stopsBefore; })) << "the user's stop did not reach the bridge";
    ASSERT_EQ(AreaStops(sim) - stopsBefore, 1);
    // The quit begins while the user's stop waits for its refusal.
    facade->ShutDown(false);
    EXPECT_EQ(AreaStops(sim) - stopsBefore, 2);
    EXPECT_FALSE(AreaActive(sim));
}

TEST_F(QirStreamSimTest, NextFacadeConnectsWithTheStoredKey) {
    facade->ConnectToBridgeWithIp("127.0.0.1:" + std::to_string(sim.port("https")));
    ASSERT_TRUE(facade->IsBridgeReady()) << facade->GetBridgeStatus();
    facade->ShutDown(false);
    facade.reset();
    ASSERT_EQ(sim.control("DELETE", "/control/linkbutton").status, 200);

    MakeFacade();
    facade->ConnectToBridge();
    EXPECT_TRUE(facade->IsBridgeReady()) << facade->GetBridgeStatus();
    EXPECT_FALSE(Heard(FeedbackMessage::ID_PRESS_PUSH_LINK));
    EXPECT_EQ(facade->GetKnownBridges()->size(), 1u);
}

// A connect after a load is a contact made while disconnected, though the load reports the stored
// bridge connected before anything was asked: a bridge that holds its configuration costs the
// contact's bound, not the requests' own time-outs.
TEST_F(QirStreamSimTest, AConnectAfterALoadIsBoundedAsAContactWhileDisconnected) {
    facade->ConnectToBridgeWithIp("127.0.0.1:" + std::to_string(sim.port("https")));
    ASSERT_TRUE(facade->IsBridgeReady()) << facade->GetBridgeStatus();
    facade->ShutDown(false);
    facade.reset();
    ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/api/config/","action":"hang"})").status, 200);
    ASSERT_EQ(sim.control("DELETE", "/control/requests").status, 200);

    MakeFacade();
    facade->LoadBridge();
    ASSERT_TRUE(Heard(FeedbackMessage::ID_BRIDGE_CONNECTED)) << "the load no longer reports the stored bridge";
    const auto connect = std::chrono::steady_clock::now();
    facade->ConnectToBridgeAsync();
    const bool ended = Eventually([&] { return Heard(FeedbackMessage::ID_FINISH_RETRIEVING_FAILED); },
                                  std::chrono::seconds(45));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - connect);
    std::printf("the held read %s after %lld ms\n", ended ? "ended" : "still held", static_cast<long long>(took.count()));
    EXPECT_NE(sim.control("GET", "/control/requests").body.find("/api/config/"), std::string::npos);
    ASSERT_TRUE(ended);
    EXPECT_LT(took, std::chrono::seconds(ContactBound::IdleTimeoutSteps[0] + 8));
    ASSERT_EQ(sim.control("DELETE", "/control/faults").status, 200);
}

// The area requests with this action ("start" or "stop") that the simulator has received.
int AreaRequests(const BridgeSimProcess& sim, const std::string& action)
{
    int count = 0;
    for (const auto& request : support::JSONNode::parse(sim.control("GET", "/control/requests").body)) {
        count += request.get("method").as_string() == "PUT" &&
                 request.get("path").as_string().find("/entertainment_configuration/") != std::string::npos &&
                 request.get("body").as_string().find("\"" + action + "\"") != std::string::npos;
    }
    return count;
}

// The user name of the application that streams to the area, empty when none does.
std::string AreaOwner(const BridgeSimProcess& sim)
{
    const auto state = support::JSONNode::parse(sim.control("GET", "/control/state").body);
    return state.get("areas").at(0).get("owner").as_string();
}

// A connect with the stored key reads the bridge in full and judges its area from that read alone:
// reported active for this application (an earlier facade's session that ended without a stop
// reaching the bridge), it gets its stop; reported active for another application, or free, it is
// sent nothing.
TEST_F(QirStreamSimTest, AConnectStopsOnlyTheAreaTheBridgeReportsClaimedForThisApplication) {
    facade->ConnectToBridgeWithIp("127.0.0.1:" + std::to_string(sim.port("https")));
    ASSERT_TRUE(facade->IsBridgeReady()) << facade->GetBridgeStatus();
    const std::string user = facade->GetActiveBridge()->GetUser();
    facade->ShutDown(false);
    facade.reset();

    struct Case {
        const char* name;
        std::string owner;  // of the area when the facade connects
        bool stopped;
    };
    const Case cases[] = {
        {"claimed for this application", user, true},
        {"claimed for another application", corvane::test::simUser, false},
        {"free", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sim.control("POST", "/control/entertainment/200", R"({"owner":")" + c.owner + R"("})").status, 200);
        ASSERT_EQ(sim.control("DELETE", "/control/requests").status, 200);
        MakeFacade();
        facade->ConnectToBridge();
        ASSERT_TRUE(Heard(FeedbackMessage::ID_FINISH_RETRIEVING_READY_TO_START) ||
                    Heard(FeedbackMessage::ID_FINISH_RETRIEVING_ACTION_REQUIRED))
            << "the connect did not read the bridge";
        EXPECT_EQ(AreaRequests(sim, "stop"), c.stopped ? 1 : 0);
        EXPECT_EQ(AreaOwner(sim), c.stopped ? "" : c.owner);
        EXPECT_FALSE(facade->IsBridgeStreaming());
        facade->ShutDown(false);
        facade.reset();
        // The quit sends nothing either.
        EXPECT_EQ(AreaRequests(sim, "stop"), c.stopped ? 1 : 0);
    }
}

// The read of an activation asked for while this facade streams: its own area is streamed to, not
// left claimed, so it is sent no stop and the frames go on.
TEST_F(QirStreamSimTest, AReadWhileStreamingLeavesTheStreamedAreaAlone) {
    ConnectAndActivate();
    ASSERT_EQ(sim.control("DELETE", "/control/requests").status, 200);
    const auto reads = [this] {
        std::lock_guard<std::mutex> lock(mutex);
        return std::count(ids.begin(), ids.end(), FeedbackMessage::ID_FINISH_RETRIEVING_READY_TO_START);
    };
    const auto readsBefore = reads();
    facade->Activate();
    ASSERT_GT(reads(), readsBefore) << "the activation's read did not end";
    EXPECT_EQ(AreaRequests(sim, "stop"), 0);
    EXPECT_TRUE(AreaActive(sim));
    EXPECT_TRUE(facade->IsBridgeStreaming());
    const auto frames = FramesReceived(sim);
    EXPECT_TRUE(Eventually([&] { return FramesReceived(sim) > frames; }));
}

// The facade and the simulator in a network namespace of the test's own, on whose loopback the
// test may forge "unreachable" answers; the stream passes a relay whose port the test closes.
// It needs a process of its own (the whole-suite run leaves it out): the SDK's HTTP thread stays in
// the namespace where an earlier test of the process started it.
class OwnNetworkNamespace {
protected:
    OwnNetworkNamespace()
        : loopbackUp(space.valid() && space.setLinkUp("lo", true))
        , entered(space)
    {
    }

    corvane::test::NetworkNamespace space;
    bool loopbackUp;
    corvane::test::NetworkNamespace::Entered entered;
};

class QirStreamRefusedSimTest : protected OwnNetworkNamespace, public QirStreamSimTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(loopbackUp && entered.ok()) << space.error();
        QirStreamSimTest::SetUp();
        ASSERT_TRUE(relay.Listening());
        config->GetStreamSettings()->SetStreamingPort(relay.Port());
    }

    int Count(int id) {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    }

    // Refused frames: the DTLS layer logs each.
    int Refusals() const { return log.count("Send failed! mbedtls_ssl_write returned"); }

    // Two and a half seconds, past the time refusals may last before the bridge counts as lost, in
    // which the session must go on: frames keep passing the relay and nothing reports it ended.
    void ExpectTheSessionGoesOn(const char* after) {
        SCOPED_TRACE(after);
        const auto forwarded = relay.Forwarded();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // nothing may happen: no condition to wait for
        EXPECT_EQ(Count(FeedbackMessage::ID_STREAMING_DISCONNECTED), 0);
        EXPECT_TRUE(facade->IsBridgeStreaming());
        EXPECT_TRUE(AreaActive(sim));
        EXPECT_GT(relay.Forwarded(), forwarded + 50);
    }

    corvane::test::UdpRelay relay{0, static_cast<std::uint16_t>(sim.port("dtls"))};
    corvane::test::LogSinkCapture log;
};

// Refusals that stop soon leave the session alone: the bridge's stream port closed for 150 ms (a
// listener restarting), then three forged "port unreachable" answers from another host. The port
// closed for good ends the session within 3 s, with one "stream disconnected" message, and the
// area is released.
TEST_F(QirStreamRefusedSimTest, OnlyARefusalThatLastsEndsTheSession) {
    ConnectAndActivate();
    ASSERT_GT(relay.Forwarded(), 0u);

    relay.CloseListeningPort();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the closure itself: no condition to wait for
    ASSERT_TRUE(relay.ReopenListeningPort());
    const int afterClosure = Refusals();
    EXPECT_GT(afterClosure, 0) << "the closed port refused no frame";
    ExpectTheSessionGoesOn("a port closed for 150 ms");

    const auto client = relay.ClientAddress();
    ASSERT_TRUE(client.has_value());
    sockaddr_in peer = *client;
    peer.sin_port = htons(relay.Port());
    const int beforeForgery = Refusals();
    for (int forged = 1; forged <= 3; ++forged) {
        ASSERT_TRUE(corvane::test::SendForgedPortUnreachable(*client, peer, "127.0.0.9"));
        ASSERT_TRUE(Eventually([&] { return Refusals() == beforeForgery + forged; }, std::chrono::seconds(2)))
            << "forged answer " << forged << " refused " << Refusals() - beforeForgery << " frames";
    }
    ExpectTheSessionGoesOn("three forged refusals");

    relay.CloseListeningPort();
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] { return Heard(FeedbackMessage::ID_STREAMING_DISCONNECTED); }, std::chrono::seconds(10)));
    const auto reported = std::chrono::steady_clock::now() - closed;
    EXPECT_LT(reported, std::chrono::seconds(3));
    std::printf("refusals after the 150 ms closure: %d; connection lost reported %lld ms after the port closed\n",
                afterClosure,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(reported).count()));
    EXPECT_TRUE(Eventually([&] { return !AreaActive(sim); }));
    EXPECT_TRUE(Eventually([&] { return !facade->IsBridgeStreaming(); }));
    const auto frames = facade->GetStreamFrameCount();

    // An event sent after the release comes after the bridge's event for it: once it is applied,
    // a second message for the same loss would have come.
    const std::string area = facade->GetActiveBridge()->GetSelectedGroup();
    const int updatesBefore = Count(FeedbackMessage::ID_GROUPLIST_UPDATED);
    ASSERT_EQ(sim.control("POST", "/control/events/raw",
                          "id: 1:0\ndata: [{\"type\":\"update\",\"data\":[{\"id\":\"" + area +
                              "\",\"type\":\"entertainment_configuration\",\"metadata\":{\"name\":\"Later\"}}]}]\n\n")
                  .status,
              200);
    // The renaming is reported through the feedback callback (read under its lock; the group
    // itself is written on the event stream's thread).
    EXPECT_TRUE(Eventually([&] { return Count(FeedbackMessage::ID_GROUPLIST_UPDATED) > updatesBefore; }));
    EXPECT_EQ(Count(FeedbackMessage::ID_STREAMING_DISCONNECTED), 1);
    EXPECT_EQ(log.count("Streaming was most likely overriden"), 0);
    EXPECT_EQ(log.count("refused the stream's frames"), 1);
    EXPECT_EQ(facade->GetStreamFrameCount(), frames);
}

}  // namespace
}  // namespace qirstream

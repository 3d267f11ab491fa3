#include "../bridge/BridgeSimSupport.h"

#include "common/sim/UdpRelay.h"
#include "qirstream/facade/QirStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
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

// The bridge's stream endpoint goes away mid-stream (its port answers "unreachable") while its
// REST side stays: the session ends with the usual message, and the area is released.
TEST_F(QirStreamSimTest, StreamPortClosedMidStreamEndsTheSession) {
    corvane::test::UdpRelay relay(0, static_cast<std::uint16_t>(sim.port("dtls")));
    ASSERT_TRUE(relay.Listening());
    config->GetStreamSettings()->SetStreamingPort(relay.Port());
    ConnectAndActivate();
    ASSERT_GT(relay.Forwarded(), 0u);

    relay.CloseListeningPort();
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(Eventually([&] { return Heard(FeedbackMessage::ID_STREAMING_DISCONNECTED); }, std::chrono::seconds(10)));
    const auto reported = std::chrono::steady_clock::now() - closed;
    EXPECT_LT(reported, std::chrono::seconds(3));
    std::printf("connection lost reported %lld ms after the port closed\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(reported).count()));
    EXPECT_TRUE(Eventually([&] { return !AreaActive(sim); }));
    EXPECT_TRUE(Eventually([&] { return !facade->IsBridgeStreaming(); }));
    const auto frames = facade->GetStreamFrameCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing may happen: no condition to wait for
    EXPECT_EQ(facade->GetStreamFrameCount(), frames);
}

}  // namespace
}  // namespace qirstream

#include "../bridge/BridgeSimSupport.h"
#include "FlowFakes.h"

#include "qirstream/bridge/BridgeFileStorageAccessor.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/flow/ConnectionFlowFactory.h"
#include "qirstream/model/ObjectBuilder.h"
#include "qirstream/model/TimeManager.h"
#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/Stream.h"
#include "qirstream/transport/StreamSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <thread>

namespace qirstream::test {
namespace {

using enum FeedbackMessage::Id;
using corvane::test::AreaActive;
using corvane::test::BridgeSimProcess;
using corvane::test::Eventually;
using corvane::test::FramesReceived;

class ConnectionFlowSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.started()) << sim.output();
        support::set_additional_bridge_ca_certificates(corvane::test::PemBlocks(
            corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
        ASSERT_TRUE(sim.warm_up_https());
        folder = std::filesystem::temp_directory_path() / ("corvane-flow-sim-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);

        // Records read back from the file get the bridge settings, as the facade arranges.
        Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(settings));
        appSettings->SetAppName("corvane");
        appSettings->SetDeviceName("flowtest");
        appSettings->SetAutoStartAtConnection(false);
        appSettings->SetUseRenderThread(true);
        streamSettings->SetStreamingPort(sim.port("dtls"));
        storage = std::make_shared<BridgeFileStorageAccessor>((folder / "bridge.json").string(), appSettings, settings);
        auto httpClient = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
        factory = std::make_shared<ConnectionFlowFactory>(settings, httpClient, dispatcher, storage);
        stream = std::make_shared<Stream>(
            streamSettings, appSettings, std::make_shared<TimeManager>(), std::make_shared<DtlsConnector>(std::make_shared<DtlsEntropyProvider>()));
        flow = std::make_shared<ConnectionFlow>(factory, stream, settings, appSettings, storage);
        flow->SetFeedbackMessageCallback(recorder.Callback());
        dispatcher->Execute(false);
    }

    void TearDown() override {
        if (stream) {
            stream->Stop();
        }
        dispatcher->Stop();
        flow.reset();
        restarted.reset();
        Serializable::SetObjectBuilder(originalBuilder);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    BridgeSimProcess sim{corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
        {"--fixture", corvane::test::bridge_sim_fixture("one-area.json")}, BridgeSimProcess::Dtls::on};
    std::filesystem::path folder;
    std::shared_ptr<BridgeSettings> settings = std::make_shared<BridgeSettings>();
    std::shared_ptr<AppSettings> appSettings = std::make_shared<AppSettings>();
    std::shared_ptr<StreamSettings> streamSettings = std::make_shared<StreamSettings>();
    std::shared_ptr<MessageDispatcher> dispatcher = std::make_shared<MessageDispatcher>();
    std::shared_ptr<IBridgeStorageAccessor> storage;
    std::shared_ptr<ConnectionFlowFactory> factory;
    std::shared_ptr<Stream> stream;
    std::shared_ptr<ConnectionFlow> flow;
    MessageRecorder recorder;
    std::shared_ptr<ObjectBuilderBase> originalBuilder = Serializable::GetObjectBuilder();
    // The flow of a later start: its own retrievers, the same bridge file.
    std::shared_ptr<ConnectionFlow> restarted;
    MessageRecorder restartedRecorder;

    void ConnectByAddressAndPair() {
        flow->ConnectToBridgeWithIp("127.0.0.1:" + std::to_string(sim.port("https")));
        ASSERT_TRUE(recorder.WaitForCount(ID_PRESS_PUSH_LINK, 1, std::chrono::seconds(20)));
        ASSERT_EQ(sim.control("POST", "/control/linkbutton", "{}").status, 200);
        ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1, std::chrono::seconds(20)));
    }

    void StartAgain() {
        auto httpClient = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
        restarted = std::make_shared<ConnectionFlow>(
            std::make_shared<ConnectionFlowFactory>(settings, httpClient, dispatcher, storage), stream, settings,
            appSettings, storage);
        restarted->SetFeedbackMessageCallback(restartedRecorder.Callback());
    }

    // The stored active bridge's areas and zones with their lights and scenes, as the file holds them.
    std::string StoredListsText() const {
        BridgeFileStorageAccessor reader((folder / "bridge.json").string(), appSettings, settings);
        std::string text;
        reader.Load([&text](OperationResult, std::shared_ptr<QirStreamData> data) {
            const BridgePtr bridge = data ? data->GetActiveBridge() : nullptr;
            if (!bridge) {
                return;
            }
            const GroupListPtr groups = bridge->GetGroups();
            for (const GroupPtr& group : *groups) {
                text += group->SerializeToString();
            }
            const ZoneListPtr zones = bridge->GetZones();
            for (const ZonePtr& zone : *zones) {
                text += zone->SerializeToString();
            }
        });
        return text;
    }
};

TEST_F(ConnectionFlowSimTest, ConnectByAddressThenStreamAndStopAgain) {
    ASSERT_NO_FATAL_FAILURE(ConnectByAddressAndPair());
    EXPECT_EQ(recorder.Count(ID_FINISH_AUTHORIZING_AUTHORIZED), 1);
    EXPECT_EQ(recorder.Count(ID_FINISH_RETRIEVING_READY_TO_START), 1);
    EXPECT_EQ(recorder.Count(ID_FINISH_SAVING_SAVED), 1);
    EXPECT_EQ(recorder.Count(ID_DONE_COMPLETED), 1);
    const BridgePtr connected = recorder.All().back().bridge;
    EXPECT_EQ(connected->GetId(), corvane::test::simBridgeId);
    EXPECT_TRUE(connected->IsReady());
    EXPECT_TRUE(std::filesystem::exists(folder / "bridge.json"));
    EXPECT_FALSE(AreaActive(sim));

    recorder.Clear();
    flow->Activate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1, std::chrono::seconds(20)));
    EXPECT_EQ(recorder.Count(ID_FINISH_ACTIVATING_ACTIVE), 1) << recorder.All().size();
    EXPECT_EQ(recorder.Count(ID_STREAMING_CONNECTED), 1);
    EXPECT_TRUE(AreaActive(sim));
    EXPECT_TRUE(Eventually([&] { return FramesReceived(sim) > 0; }));

    recorder.Clear();
    flow->Deactivate(nullptr);
    ASSERT_TRUE(recorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1, std::chrono::seconds(20)));
    EXPECT_EQ(recorder.Count(ID_STREAMING_DISCONNECTED), 1);
    EXPECT_TRUE(Eventually([&] { return !AreaActive(sim); }));
    EXPECT_EQ(flow->GetState(), ConnectionFlow::Idle);
}

// A later start whose read is cut after the lights, areas and zones, before the scenes: the flow
// still saves (the address is marked invalid), but the file keeps the lists it had.
TEST_F(ConnectionFlowSimTest, ReadCutBeforeTheScenesKeepsTheStoredLists) {
    ASSERT_NO_FATAL_FAILURE(ConnectByAddressAndPair());
    const std::string stored = StoredListsText();
    ASSERT_NE(stored.find("TV area"), std::string::npos) << stored;
    ASSERT_NE(stored.find("Relax"), std::string::npos) << stored;

    ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/vorn/v2/resource/scene","action":"reset"})").status,
              200);
    StartAgain();
    restarted->ConnectToBridge();
    ASSERT_TRUE(restartedRecorder.WaitForCount(ID_USERPROCEDURE_FINISHED, 1, std::chrono::seconds(20)));
    EXPECT_EQ(restartedRecorder.Count(ID_FINISH_RETRIEVING_FAILED), 1)
        << ::testing::PrintToString(restartedRecorder.Ids());
    EXPECT_EQ(restartedRecorder.Count(ID_FINISH_SAVING_SAVED), 1);
    EXPECT_EQ(StoredListsText(), stored);
}

}  // namespace
}  // namespace qirstream::test

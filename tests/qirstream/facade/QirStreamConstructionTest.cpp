#include "CountingFactories.h"
#include "FacadeFakes.h"
#include "qirstream/effects/TimeProviderDefault.h"
#include "qirstream/facade/QirStream.h"
#include "qirstream/model/ObjectBuilder.h"
#include "qirstream/model/Serializable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qirstream::facade_test {
namespace {

using TimeProvider = support::Provider<std::shared_ptr<ITimeProvider>>;

std::shared_ptr<Config> MakeConfig() {
    auto config = std::make_shared<Config>("app", "device", "", "nl", "NL");
    config->GetAppSettings()->SetBridgeFileName("/tmp/facade-test-bridge.json");
    return config;
}

TEST(QirStreamConstructionTest, CollaboratorsAreMadeInOrderThroughTheFactories) {
    CountingFactories factories;
    auto config = MakeConfig();
    {
        QirStream stream(config);
        const std::vector<std::string> expected = {
            "make HttpClient", "make TimeManager", "make ConnectionMonitor", "make Mixer",
            "make BridgeStorageAccessor", "make MessageDispatcher", "make MessageTranslator", "make Connector",
            "make BasicGroupLightController", "make Stream", "make Connect",
        };
        auto entries = factories.journal->Entries();
        entries.resize(expected.size());
        EXPECT_EQ(entries, expected);

        EXPECT_EQ(factories.storageFileName, "/tmp/facade-test-bridge.json");
        EXPECT_EQ(factories.translatorLanguage, "nl");
        EXPECT_EQ(factories.connectorConfig, config);
        EXPECT_EQ(factories.monitorSettings, config->GetAppSettings());
        EXPECT_EQ(factories.mixerSettings, config->GetAppSettings());
        // Three bridge clients, one each.
        ASSERT_TRUE(factories.monitorClient && factories.lightClient && factories.connectClient);
        EXPECT_NE(factories.monitorClient, factories.lightClient);
        EXPECT_NE(factories.lightClient, factories.connectClient);
        EXPECT_NE(factories.monitorClient, factories.connectClient);
        // The connect front works over the facade's own stream and dispatcher; the stream over its clock.
        EXPECT_EQ(factories.connectStream.get(), static_cast<IStream*>(factories.stream));
        EXPECT_EQ(factories.connectDispatcher.get(), static_cast<IMessageDispatcher*>(factories.dispatcher));
        EXPECT_EQ(factories.streamTimeManager, stream.GetTimeManager());
        EXPECT_EQ(stream.GetMixer().get(), static_cast<IMixer*>(factories.mixer));
        stream.ShutDown(true);
    }
}

TEST(QirStreamConstructionTest, HooksAreInstalledAndNothingIsRequested) {
    CountingFactories factories;
    QirStream stream(MakeConfig());
    const auto entries = factories.journal->Entries();
    EXPECT_EQ(entries.back(), "dispatcher.Execute");
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.rfind("connect.", 0), std::string::npos) << entry;
        EXPECT_EQ(entry.rfind("monitor.", 0), std::string::npos) << entry;
    }
    EXPECT_TRUE(factories.monitor->feedback);
    EXPECT_TRUE(factories.connect->feedback);
    EXPECT_TRUE(factories.stream->HasRenderCallback());
    EXPECT_EQ(TimeProvider::get(), stream.GetTimeManager());

    // The translator is the process-wide one now.
    FeedbackMessage message(FeedbackMessage::REQUEST_TYPE_CONNECT, FeedbackMessage::ID_SELECT_GROUP,
        std::make_shared<Bridge>(std::make_shared<BridgeSettings>()));
    EXPECT_EQ(message.GetUserMessage(), "nl:ID_SELECT_GROUP");

    // Before any feedback: an empty bridge and an empty list of known bridges.
    ASSERT_TRUE(stream.GetActiveBridge());
    EXPECT_EQ(stream.GetActiveBridge()->GetStatus(), BRIDGE_EMPTY);
    EXPECT_FALSE(stream.IsBridgeReady());
    EXPECT_FALSE(stream.IsBridgeStreaming());
    ASSERT_TRUE(stream.GetKnownBridges());
    EXPECT_TRUE(stream.GetKnownBridges()->empty());
    EXPECT_EQ(stream.GetActiveBridge()->GetBridgeSettings(), stream.GetConfig()->GetBridgeSettings());
    stream.ShutDown(true);
}

TEST(QirStreamConstructionTest, RenderCallbackRunsTheFacadesFrame) {
    CountingFactories factories;
    QirStream stream(MakeConfig());
    factories.stream->streaming = true;
    stream.RenderSingleFrame();
    EXPECT_EQ(factories.mixer->renders, 1);
    EXPECT_TRUE(factories.journal->Contains("mixer.Render locked"));
    EXPECT_EQ(factories.mixer->depth, 0);
    EXPECT_EQ(stream.GetStreamFrameCount(), 1u);
    stream.ShutDown(true);
}

TEST(QirStreamConstructionTest, TwoFacadesHaveCollaboratorsOfTheirOwn) {
    CountingFactories factories;
    QirStream first(MakeConfig());
    auto* firstMixer = factories.mixer;
    auto* firstStream = factories.stream;
    QirStream second(MakeConfig());
    EXPECT_NE(first.GetMixer(), second.GetMixer());
    EXPECT_NE(first.GetTimeManager(), second.GetTimeManager());
    EXPECT_EQ(first.GetMixer().get(), static_cast<IMixer*>(firstMixer));
    EXPECT_NE(static_cast<IStream*>(firstStream), factories.connectStream.get());
    second.ShutDown(true);
    first.ShutDown(true);
}

TEST(QirStreamConstructionTest, FullConstructorNeedsNoHttpClient) {
    auto journal = std::make_shared<Journal>();
    auto config = MakeConfig();
    auto connector = std::make_shared<FakeConnector>(journal, "c");
    auto stream = std::make_shared<FakeStream>(journal, connector);
    auto dispatcher = std::make_shared<FakeDispatcher>(journal);
    auto connect = std::make_shared<FakeConnect>(journal);
    QirStream facade(config, nullptr, std::make_shared<TimeManager>(), std::make_shared<FakeMonitor>(journal),
        std::make_shared<FakeMixer>(journal), std::make_shared<FakeStorage>(), dispatcher,
        std::make_shared<FakeTranslator>(""), connector, std::make_shared<FakeGroupLightController>(journal), stream,
        connect);
    EXPECT_TRUE(dispatcher->running);
    EXPECT_TRUE(connect->feedback);
    EXPECT_EQ(facade.GetConfig(), config);
    facade.ShutDown(true);
}

// The clock of the facade built last is in force; a facade going out of turn leaves it alone.
TEST(QirStreamConstructionTest, TimeProviderAcrossTwoFacades) {
    CountingFactories factories;
    const auto before = TimeProvider::get();
    {
        auto first = std::make_unique<QirStream>(MakeConfig());
        auto second = std::make_unique<QirStream>(MakeConfig());
        const auto firstClock = first->GetTimeManager();
        const auto secondClock = second->GetTimeManager();
        EXPECT_EQ(TimeProvider::get(), secondClock);
        second->ShutDown(true);
        second.reset();
        EXPECT_EQ(TimeProvider::get(), firstClock);
        first->ShutDown(true);
        first.reset();
        EXPECT_EQ(TimeProvider::get(), before);
    }
    {
        auto first = std::make_unique<QirStream>(MakeConfig());
        auto second = std::make_unique<QirStream>(MakeConfig());
        const auto secondClock = second->GetTimeManager();
        first->ShutDown(true);
        first.reset();  // out of turn: the newer clock stays
        EXPECT_EQ(TimeProvider::get(), secondClock);
        second->ShutDown(true);
        second.reset();
    }
    TimeProvider::set(before);
}

TEST(QirStreamConstructionTest, ObjectBuilderUsesTheConfigsBridgeSettings) {
    CountingFactories factories;
    auto config = MakeConfig();
    QirStream stream(config);
    auto bridge = std::dynamic_pointer_cast<Bridge>(Serializable::GetObjectBuilder()->Build("qirstream.Bridge"));
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->GetBridgeSettings(), config->GetBridgeSettings());
    stream.ShutDown(true);
}

}  // namespace
}  // namespace qirstream::facade_test

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Source/UI/AudioDebug.h"
#include "Source/UI/AudioDebugClient.h"
#include "DebugStreamServer.h"
#include "UiFakes.h"
#include "tests/common/http/RawTcpPeer.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::AudioDebug;
using Corvane::AudioDebugClient;
using Corvane::test::DebugStreamServer;
using Corvane::test::ReadAt;

namespace {

// Walks the stream by the stated lengths: true when it ends exactly after a message of that type.
bool EndsWithWholeMessage(const std::vector<uint8_t>& bytes, uint8_t lastType) {
    size_t offset = 0;
    uint8_t type = 0xff;
    while (offset + 9 <= bytes.size()) {
        type = bytes[offset];
        uint64_t length = 0;
        std::memcpy(&length, bytes.data() + offset + 1, sizeof(length));
        if (type > 7 || length < 9) {
            return false;
        }
        offset += length;
    }
    return offset == bytes.size() && type == lastType;
}

class UiAudioDebugClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        configuration = Corvane::Config::CreateDefaultConfiguration(folder.path().toStdString());
        client = std::make_unique<AudioDebugClient>(configuration, [] { return std::optional<double>(1024.0 / 48.0); });
        client->SetServerPort(server.Port());
    }

    void Connect() {
        client->connect("127.0.0.1");
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return client->GetServerConnectionState() != 1; }, std::chrono::seconds(10)));
        ASSERT_EQ(client->property("serverConnectionState").toInt(), 2);
        ASSERT_TRUE(server.WaitForBytes(29));
    }

    QTemporaryDir folder;
    DebugStreamServer server;
    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::unique_ptr<AudioDebugClient> client;
};

}  // namespace

TEST_F(UiAudioDebugClient, SettingsComeFirstThenEveryMessageWithItsLength) {
    Connect();
    const std::vector<uint8_t> settings = server.Bytes();
    ASSERT_EQ(settings.size(), 29u);
    EXPECT_EQ(settings[0], 0);
    EXPECT_EQ(ReadAt<uint64_t>(settings, 1), 29u);
    const auto& music = configuration->GetCoreConfig().GetAppMode().GetMusic();
    EXPECT_FLOAT_EQ(ReadAt<float>(settings, 9), static_cast<float>(music.GetMinFF()));
    EXPECT_FLOAT_EQ(ReadAt<float>(settings, 13), static_cast<float>(music.GetMaxFF()));
    EXPECT_FLOAT_EQ(ReadAt<float>(settings, 17), static_cast<float>(music.GetAnchorPitch()));
    EXPECT_DOUBLE_EQ(ReadAt<double>(settings, 21), 1024.0 / 48.0);
    server.Clear();

    const float bufferA[3] = {1, 2, 3};
    const float bufferB[3] = {4, 5, 6};
    client->OnFilteredBuffers({bufferA, bufferB}, 3);
    client->OnBandValues({0.5f, 0.25f}, 2.0f);
    client->OnInterpolationState(0, {}, {}, {}, {}, 0.1f, 0.2f, 0.033);
    client->OnLevel(0.9f, 0.4f);
    client->OnEvents(true, false, 1.5f, 2.5f);
    client->OnChannelRecords({{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}});
    client->OnBandFrequencies({440.0f});
    const size_t expected = (21 + 24) + (21 + 8) + 45 + 17 + 19 + (17 + 24) + (17 + 4);
    ASSERT_TRUE(server.WaitForBytes(expected));
    const std::vector<uint8_t> bytes = server.Bytes();
    ASSERT_EQ(bytes.size(), expected);

    // Walk the messages by their stated lengths.
    std::vector<std::pair<int, uint64_t>> messages;
    for (size_t offset = 0; offset < bytes.size();) {
        messages.emplace_back(bytes[offset], ReadAt<uint64_t>(bytes, offset + 1));
        offset += messages.back().second;
    }
    EXPECT_EQ(messages, (std::vector<std::pair<int, uint64_t>>{
                            {1, 45}, {2, 29}, {3, 45}, {4, 17}, {5, 19}, {6, 41}, {7, 21}}));
    EXPECT_EQ(ReadAt<uint64_t>(bytes, 9), 2u);
    EXPECT_EQ(ReadAt<uint32_t>(bytes, 17), 3u);
    EXPECT_FLOAT_EQ(ReadAt<float>(bytes, 21 + 12), 4.0f);
    const size_t level = 45 + 29 + 45;
    EXPECT_FLOAT_EQ(ReadAt<float>(bytes, level + 9), 0.9f);
    const size_t events = level + 17;
    EXPECT_EQ(bytes[events + 9], 1);
    EXPECT_EQ(bytes[events + 10], 0);
    const size_t records = events + 19;
    EXPECT_EQ(ReadAt<uint64_t>(bytes, records + 9), 1u) << "one count for both lists: the shorter one's";
    EXPECT_FLOAT_EQ(ReadAt<float>(bytes, records + 17 + 12), 7.0f);
}

TEST_F(UiAudioDebugClient, NothingIsSentWithoutAConnection) {
    client->OnLevel(1.0f, 1.0f);
    Connect();
    client->disconnect();
    EXPECT_EQ(client->GetServerConnectionState(), 0);
    client->OnLevel(1.0f, 1.0f);
    EXPECT_EQ(server.Bytes().size(), 29u);

    // Connecting again works after a disconnect.
    server.Clear();
    Connect();
}

TEST_F(UiAudioDebugClient, RefusedConnectionEndsNotConnectedAndCanBeRetried) {
    client->SetServerPort(static_cast<uint16_t>(corvane::test::unused_loopback_port()));
    TestQt::SignalRecorder recorder(client.get());
    client->connect("127.0.0.1");
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return recorder.Count("ServerConnectionStateChanged") >= 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(client->GetServerConnectionState(), 0);

    client->connect("not an address");
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return recorder.Count("ServerConnectionStateChanged") >= 4; }, std::chrono::seconds(10)));
    EXPECT_EQ(client->GetServerConnectionState(), 0);

    client->SetServerPort(server.Port());
    Connect();
    client->disconnect();  // joins the worker before the recorder goes
}

TEST_F(UiAudioDebugClient, ServerClosingMidStreamLeavesTheProgramRunning) {
    Connect();
    server.DropConnection();
    std::vector<float> values(4096, 1.0f);
    // Keep sending: the first writes after the close reset the connection; no SIGPIPE may end us.
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            client->OnBandValues(values, 1.0f);
            return client->GetServerConnectionState() == 0;
        },
        std::chrono::seconds(10)));
}

TEST_F(UiAudioDebugClient, StalledServerMakesSendersDropWholeMessages) {
    Connect();
    server.Clear();
    server.Pause(true);
    std::vector<float> band(1024, 0.5f);
    std::vector<const float*> bands(10, band.data());
    // Far more than the connection's buffers hold: a blocking send would hang here.
    for (int i = 0; i < 2000; ++i) {
        client->OnFilteredBuffers(bands, 1024);
    }
    EXPECT_EQ(client->GetServerConnectionState(), 2) << "dropped messages keep the connection";
    server.Pause(false);
    // Once the server reads again, a level report gets through after whatever was under way.
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            client->OnLevel(0.25f, 0.5f);
            return EndsWithWholeMessage(server.Bytes(), 4);
        },
        std::chrono::seconds(10)))
        << "the stream holds whole messages only";
    EXPECT_EQ(client->GetServerConnectionState(), 2);
}

TEST_F(UiAudioDebugClient, DisconnectWhileThreadsSendIsClean) {
    Connect();
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([&] {
            while (!stop.load()) {
                client->OnLevel(0.5f, 0.5f);
                client->OnChannelRecords({{1, 2, 3}}, {{4, 5, 6}});
            }
        });
    }
    ASSERT_TRUE(server.WaitForBytes(29 + 17 * 10));
    client->disconnect();
    stop = true;
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(client->GetServerConnectionState(), 0);
    // Whatever arrived is a sequence of whole messages.
    const std::vector<uint8_t> bytes = server.Bytes();
    size_t offset = 0;
    while (offset + 9 <= bytes.size()) {
        const uint8_t type = bytes[offset];
        ASSERT_TRUE(type == 0 || type == 4 || type == 6) << "at " << offset;
        offset += ReadAt<uint64_t>(bytes, offset + 1);
    }
    EXPECT_LE(offset, bytes.size() + 0);
}

TEST(UiAudioDebug, ValuesReachQmlOnTheGuiThreadAndDrawingDropsUpdates) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    auto executor = std::make_shared<Util::Executor>();
    AudioDebug debug(executor);
    TestQt::SignalRecorder recorder(&debug);

    std::thread analysis([&] {
        debug.OnEnergyData(0.5f, 2.0f, 3.0f, 0.25f, 0.1f, 0.2f, 500, 10000, true);
        debug.OnAnalysedArea({{0.6f, 0.0f, 0.1f, 0.5f, 0.3f}}, 0.2f, 1.0f);
    });
    analysis.join();
    EXPECT_TRUE(recorder.Names().empty()) << "signals wait for the GUI thread's pass";
    executor->RunMainThreadTasks();
    ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"dataChanged", "AreaListChanged"}));
    EXPECT_EQ(recorder.Emissions()[0].thread, std::this_thread::get_id());

    QMetaObject::invokeMethod(&debug, "beginDraw");
    EXPECT_DOUBLE_EQ(debug.property("ultimateEnergy").toDouble(), 2.0);
    EXPECT_EQ(debug.property("totalPreheatDuration").toULongLong(), 10000u);
    EXPECT_TRUE(debug.property("isDualMono").toBool());
    const QVariantList areas = debug.property("areaList").toList();
    ASSERT_EQ(areas.size(), 1);
    const QVariantMap area = areas[0].toMap();
    EXPECT_FLOAT_EQ(area.value("audioBrightness").toFloat(), 0.5f);
    EXPECT_FLOAT_EQ(area.value("width").toFloat(), 0.5f);
    EXPECT_FLOAT_EQ(area.value("height").toFloat(), 0.2f);

    // While the GUI draws, updates are dropped, never queued.
    std::thread blocked([&] {
        debug.OnEnergyData(9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9, 9, false);
        debug.OnAnalysedArea(std::vector<Corvane::AudioDebugArea>{}, 0.0f, 0.0f);
    });
    blocked.join();
    EXPECT_DOUBLE_EQ(debug.property("flux").toDouble(), 0.5);
    EXPECT_EQ(debug.property("areaList").toList().size(), 1);
    QMetaObject::invokeMethod(&debug, "endDraw");

    // An empty brightness range gives 0 instead of a division by zero.
    debug.OnAnalysedArea({{0.6f, 0.0f, 0.0f, 1.0f, 1.0f}}, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(debug.GetAreaList()[0].toMap().value("audioBrightness").toFloat(), 0.0f);
    recorder.Clear();
    executor->RunMainThreadTasks();
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"AreaListChanged"}));
}

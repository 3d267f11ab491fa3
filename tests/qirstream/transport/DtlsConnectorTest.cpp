#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/Stream.h"

#include "common/dtls/DtlsTestPeer.h"
#include "common/log/LogSinkCapture.h"

#include "StreamFakes.h"
#include "StreamTestBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qirstream::test {
namespace {

using test_common::DtlsTestPeer;
using std::chrono::seconds;

const std::vector<std::uint8_t> TestKey = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
const std::vector<std::uint8_t> Payload = {'Q', 'i', 'r', 'S', 't', 'r', 'e', 'a', 'm'};

int DiscardLog(const char*)
{
    return 0;
}

std::unique_ptr<DtlsConnector> MakeConnector()
{
    return std::make_unique<DtlsConnector>(std::make_shared<DtlsEntropyProvider>(), &DiscardLog);
}

TEST(DtlsConnector, IdentityIsTheAppIdForVersion2AndTheUserOtherwise)
{
    for (const bool vornV2 : {true, false}) {
        const std::string identity = vornV2 ? TestAppId : TestUser;
        DtlsTestPeer peer({identity, TestKey});
        auto connector = MakeConnector();
        auto bridge = MakeReadyBridge(vornV2);

        ASSERT_TRUE(connector->Connect(bridge, peer.GetPort())) << vornV2;
        EXPECT_TRUE(connector->Send(Payload.data(), Payload.size()));
        ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.messages.size() == 1; }, seconds(5)));
        const auto state = peer.GetState();
        EXPECT_EQ(state.identities.back(), identity);
        EXPECT_EQ(state.messages[0], Payload);
    }
}

// Without a log function of its own the connector writes the library's lines and the failure
// to the SDK log, never straight to standard output; the key appears nowhere.
TEST(DtlsConnector, WrongKeyFailsWithOneNotification)
{
    DtlsTestPeer peer({TestAppId, TestKey});
    DtlsConnector connector(std::make_shared<DtlsEntropyProvider>());
    auto bridge = MakeReadyBridge(true);
    bridge->SetClientKey("FF112233445566778899AABBCCDDEEFF");

    corvane::test::LogSinkCapture log;
    testing::internal::CaptureStdout();
    const bool connected = connector.Connect(bridge, peer.GetPort());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(connected);
    EXPECT_EQ(log.count("HANDSHAKE FAILED!"), 1);
    EXPECT_TRUE(log.contains("[MBEDTLS_CLNT_W] Seeding the Client random number generator..."));
    EXPECT_EQ(output.find("[MBEDTLS_CLNT_W]"), std::string::npos) << output;
    EXPECT_NE(output.rfind("HANDSHAKE FAILED!", 0), 0u) << "printed by the SDK console logger, not bare";
    EXPECT_FALSE(log.contains("FF112233445566778899AABBCCDDEEFF"));
    EXPECT_FALSE(log.contains(TestClientKey));

    EXPECT_FALSE(connector.Send(Payload.data(), Payload.size())) << "a closed connection is reported";
    EXPECT_EQ(peer.GetState().handshakes, 0);
}

TEST(DtlsConnector, ClosedPortFailsQuicklyWithTheNotification)
{
    std::uint16_t closedPort = 0;
    {
        DtlsTestPeer peer({TestAppId, TestKey});
        closedPort = peer.GetPort();
    }
    auto connector = MakeConnector();
    corvane::test::LogSinkCapture log;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(connector->Connect(MakeReadyBridge(true), closedPort));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(log.count("HANDSHAKE FAILED!"), 1);
    EXPECT_LT(took, seconds(2));
}

TEST(DtlsConnector, BadAddressOrKeyLengthFailsWithoutAHandshake)
{
    DtlsTestPeer peer({TestAppId, TestKey});
    auto connector = MakeConnector();
    auto bridge = MakeReadyBridge(true);
    bridge->SetIpAddress("bridge.local");
    corvane::test::LogSinkCapture log;
    EXPECT_FALSE(connector->Connect(bridge, peer.GetPort()));
    bridge->SetIpAddress("127.0.0.1");
    bridge->SetClientKey("00112233");
    EXPECT_FALSE(connector->Connect(bridge, peer.GetPort()));
    EXPECT_EQ(log.count("HANDSHAKE FAILED!"), 0);
    EXPECT_EQ(peer.GetState().datagrams, 0);
}

TEST(DtlsConnector, DisconnectAndDestructionSendCloseNotify)
{
    DtlsTestPeer peer({TestAppId, TestKey});
    auto bridge = MakeReadyBridge(true);
    auto connector = MakeConnector();
    connector->Disconnect();  // never connected: nothing happens

    ASSERT_TRUE(connector->Connect(bridge, peer.GetPort()));
    connector->Disconnect();
    ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.closeNotifies == 1; }, seconds(5)));
    connector->Send(Payload.data(), Payload.size());

    ASSERT_TRUE(connector->Connect(bridge, peer.GetPort()));
    connector.reset();
    ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.closeNotifies == 2; }, seconds(5)));
    EXPECT_EQ(peer.GetState().handshakes, 2);
    EXPECT_TRUE(peer.GetState().messages.empty()) << "a send while closed reaches nobody";
}

TEST(DtlsConnector, HexKeyDecodingReadsPairsLikeStrtol)
{
    const std::vector<std::uint8_t> expected = TestKey;
    EXPECT_EQ(DtlsConnector::DecodeHexKey("00112233445566778899aabbccddeeff"), expected);
    EXPECT_EQ(DtlsConnector::DecodeHexKey("00112233445566778899AABBCCDDEEFF"), expected);
    EXPECT_EQ(DtlsConnector::DecodeHexKey("zz7zA"), (std::vector<std::uint8_t>{0x00, 0x07, 0x0A}));
    EXPECT_TRUE(DtlsConnector::DecodeHexKey("").empty());
}

// Frames keep coming from the rendering thread while the flow thread reconnects:
// a send during a handshake finds the client closed, and nothing races.
TEST(DtlsConnector, SendDuringConnectIsSafe)
{
    DtlsTestPeer peer({TestAppId, TestKey});
    auto connector = MakeConnector();
    auto bridge = MakeReadyBridge(true);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        while (!done) {
            connector->Send(Payload.data(), Payload.size());
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(connector->Connect(bridge, peer.GetPort()));
    }
    ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return !state.messages.empty(); }, seconds(5)));
    done = true;
    sender.join();
    EXPECT_EQ(peer.GetState().handshakes, 3);
}

// Repeated failed handshakes: run under valgrind to see that every attempt frees its contexts.
TEST(DtlsConnector, FailedAttemptsDoNotLeak)
{
    DtlsTestPeer peer({TestAppId, TestKey});
    auto connector = MakeConnector();
    auto bridge = MakeReadyBridge(true);
    bridge->SetClientKey("FF112233445566778899AABBCCDDEEFF");
    corvane::test::LogSinkCapture log;
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_FALSE(connector->Connect(bridge, peer.GetPort()));
    }
    EXPECT_EQ(log.count("HANDSHAKE FAILED!"), 5);
    bridge->SetClientKey(TestClientKey);
    EXPECT_TRUE(connector->Connect(bridge, peer.GetPort())) << "a good attempt after failed ones still works";
}

// The whole road: a session through the DTLS connector delivers every frame,
// decrypted by the peer, numbered from 0.
TEST(DtlsConnector, StreamSessionDeliversNumberedFrames)
{
    DtlsTestPeer peer({TestUser, TestKey});
    auto settings = std::make_shared<StreamSettings>();
    settings->SetStreamingPort(peer.GetPort());
    auto factory = std::make_shared<FakeStreamFactory>();
    std::shared_ptr<IConnector> connector = MakeConnector();
    Stream stream(settings, std::make_shared<FakeAppSettings>(), std::make_shared<FakeTimeManager>(), connector,
                  factory);
    auto bridge = MakeReadyBridge(false, {"1", "2", "3"});
    ASSERT_TRUE(stream.Start(bridge));
    for (int frame = 0; frame < 10; ++frame) {
        stream.RenderFrame();
    }
    ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.messages.size() == 10; }, seconds(5)));
    stream.Stop();
    ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.closeNotifies == 1; }, seconds(5)));

    const auto messages = peer.GetState().messages;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        ASSERT_EQ(messages[i].size(), 43u);
        EXPECT_EQ(std::string(messages[i].begin(), messages[i].begin() + 9), "QirStream");
        EXPECT_EQ(messages[i][11], i);
    }
}

}  // namespace
}  // namespace qirstream::test

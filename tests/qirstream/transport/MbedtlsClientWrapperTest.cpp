#include "DtlsStack.h"

#include "common/dtls/DtlsTestPeer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace qirstream {
namespace {

using test::DtlsStack;
using test::LogCapture;
using test_common::DtlsTestPeer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::vector<std::uint8_t> GoodKey = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                           0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
constexpr const char* Identity = "stream-identity";

DtlsTestPeer::Settings PeerSettings(DtlsTestPeer::Behaviour behaviour = DtlsTestPeer::Behaviour::Normal)
{
    DtlsTestPeer::Settings settings;
    settings.identity = Identity;
    settings.key = GoodKey;
    settings.behaviour = behaviour;
    return settings;
}

std::string Prefixed(const std::string& text)
{
    return std::string("[") + MbedtlsClientWrapper::LogPrefix + "] " + text + "\n";
}

// The wrapper's lines in the order they were logged, without the client's own.
std::vector<std::string> WrapperLines()
{
    std::vector<std::string> lines;
    for (const auto& line : LogCapture::Get()) {
        if (line.rfind(std::string("[") + MbedtlsClientWrapper::LogPrefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class MbedtlsClientWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { LogCapture::Clear(); }

    bool Connect(DtlsStack& stack, std::uint16_t port, const std::vector<std::uint8_t>& key = GoodKey,
                 const char* identity = Identity)
    {
        PSKInfo info(identity, key);
        const std::string portText = std::to_string(port);
        return stack.client->Connect("127.0.0.1", portText.c_str(), &info);
    }
};

TEST_F(MbedtlsClientWrapperTest, HandshakeLogsEveryStepAndMessagesArrive)
{
    for (const bool cookies : {true, false}) {
        SCOPED_TRACE(cookies ? "with cookies" : "without cookies");
        LogCapture::Clear();
        auto settings = PeerSettings();
        settings.cookies = cookies;
        DtlsTestPeer peer(settings);
        DtlsStack stack;
        ASSERT_TRUE(Connect(stack, peer.GetPort()));
        const std::string port = std::to_string(peer.GetPort());
        EXPECT_THAT(WrapperLines(),
                    ::testing::ElementsAre(Prefixed("Seeding the Client random number generator..."),
                                           Prefixed("Seeding ok"), Prefixed("Setting up the structure..."),
                                           Prefixed("Setting up the structure ok"),
                                           Prefixed("Connecting to udp 127.0.0.1/" + port + "..."),
                                           Prefixed("Connecting ok"),
                                           Prefixed("Performing the SSL/TLS handshake..."),
                                           Prefixed("Handshake ok")));

        const std::vector<std::vector<std::uint8_t>> sent = {{1, 2, 3}, std::vector<std::uint8_t>(300, 0x5A), {9}};
        for (const auto& message : sent) {
            EXPECT_EQ(stack.client->Send(message.data(), static_cast<std::uint32_t>(message.size())),
                      static_cast<int>(message.size()));
        }
        ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.messages.size() == 3; }, 5s));
        EXPECT_EQ(peer.GetState().messages, sent);
        EXPECT_THAT(peer.GetState().identities, ::testing::Contains(Identity));

        LogCapture::Clear();
        stack.client->Close();
        ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.closeNotifies == 1; }, 5s));
        EXPECT_THAT(WrapperLines(), ::testing::ElementsAre(Prefixed("Closing the client connection..."),
                                                           Prefixed("mbedtls_ssl_close_notify..."),
                                                           Prefixed("mbedtls_ssl_close_notify done"),
                                                           Prefixed("Closing done\n"), Prefixed("Deinit..."),
                                                           Prefixed("Deinit ok")));
    }
}

TEST_F(MbedtlsClientWrapperTest, ReconnectAfterCloseStartsAFreshSession)
{
    DtlsTestPeer peer(PeerSettings());
    DtlsStack stack;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Connect(stack, peer.GetPort()));
        const std::uint8_t byte = static_cast<std::uint8_t>(round);
        stack.client->Send(&byte, 1);
    }
    ASSERT_TRUE(peer.WaitUntil([](const auto& state) { return state.messages.size() == 3; }, 5s));
    EXPECT_EQ(peer.GetState().handshakes, 3);
    EXPECT_GE(peer.GetState().closeNotifies, 2);
}

// The peer rejects what it cannot use; the client fails at once with the engine's
// reason, and the notifier hears of it once per attempt.
TEST_F(MbedtlsClientWrapperTest, RejectedCredentialsFailTheHandshakeQuickly)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> key;
        const char* identity;
    };
    std::vector<std::uint8_t> wrongKey = GoodKey;
    wrongKey[15] ^= 0x01;
    const std::vector<Case> cases = {{"wrong key", wrongKey, Identity}, {"unknown identity", GoodKey, "stranger"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture::Clear();
        DtlsTestPeer peer(PeerSettings());
        DtlsStack stack;
        const auto start = Clock::now();
        EXPECT_FALSE(Connect(stack, peer.GetPort(), c.key, c.identity));
        EXPECT_LT(Clock::now() - start, 3s);
        EXPECT_EQ(stack.notifier.failures, 1);
        EXPECT_TRUE(LogCapture::Contains("Handshake failed! mbedtls_ssl_handshake returned -0x"));
        EXPECT_TRUE(LogCapture::Contains("Handshake failed! Last error was: -"));
        EXPECT_FALSE(stack.client->IsOpen());
        const std::uint8_t byte = 1;
        EXPECT_EQ(stack.client->Send(&byte, 1), 0);
    }
}

// No answer, or only answers that are not DTLS: the retransmission schedule runs
// out (here 100 + 200 + 400 + 800 ms) and the handshake ends with a time-out.
TEST_F(MbedtlsClientWrapperTest, SilentOrGarblingPeerTimesOutWithinTheBounds)
{
    for (const auto behaviour : {DtlsTestPeer::Behaviour::Silent, DtlsTestPeer::Behaviour::Garbage}) {
        LogCapture::Clear();
        DtlsTestPeer peer(PeerSettings(behaviour));
        DtlsStack stack(800, 100);
        const auto start = Clock::now();
        EXPECT_FALSE(Connect(stack, peer.GetPort()));
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, 1400ms);
        EXPECT_LT(elapsed, 4s);
        EXPECT_TRUE(LogCapture::Contains("Handshake failed! mbedtls_ssl_handshake returned -0x6800"));
        EXPECT_EQ(stack.notifier.failures, 1);
        EXPECT_GE(peer.GetState().datagrams, 4);  // first flight and its retransmissions
    }
}

TEST_F(MbedtlsClientWrapperTest, ClosedPortFailsWithoutWaitingForTheSchedule)
{
    int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);  // nothing listens on this port now

    DtlsStack stack;
    const auto start = Clock::now();
    EXPECT_FALSE(Connect(stack, ntohs(address.sin_port)));
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(LogCapture::Contains("Handshake failed! mbedtls_ssl_handshake returned -0x"));
    EXPECT_EQ(stack.notifier.failures, 1);
}

class FailingEntropy : public EntropyProviderBase {
public:
    bool GetEntropy(unsigned char*, std::size_t, std::size_t* produced) override
    {
        *produced = 0;
        return false;
    }
};

TEST_F(MbedtlsClientWrapperTest, FailingEntropyStopsInit)
{
    DtlsStack stack(6000, 100, std::make_shared<FailingEntropy>());
    EXPECT_FALSE(Connect(stack, 9));
    EXPECT_TRUE(LogCapture::Contains("Seeding failed! mbedtls_ctr_drbg_seed returned -"));
    EXPECT_FALSE(LogCapture::Contains("Connecting to udp"));
    EXPECT_EQ(stack.notifier.failures, 0);
}

TEST_F(MbedtlsClientWrapperTest, MissingTimerOrBadHostFailsConnectWithoutHandshake)
{
    DtlsTestPeer peer(PeerSettings());
    DtlsStack noTimer(6000, 100, std::make_shared<DtlsEntropyProvider>(), false);
    EXPECT_FALSE(Connect(noTimer, peer.GetPort()));
    EXPECT_FALSE(LogCapture::Contains("Performing the SSL/TLS handshake"));

    DtlsStack stack;
    PSKInfo info(Identity, GoodKey);
    EXPECT_FALSE(stack.client->Connect("bridge.local", "2100", &info));
    EXPECT_TRUE(LogCapture::Contains("Connecting failed! mbedtls_net_connect returned -68"));
    EXPECT_EQ(stack.notifier.failures, 0);
    EXPECT_EQ(noTimer.notifier.failures, 0);
}

// Many failed attempts in a row: every one releases its contexts (checked under
// valgrind and ASan), and the next attempt still works.
TEST_F(MbedtlsClientWrapperTest, RepeatedFailedAttemptsLeaveNothingBehind)
{
    DtlsTestPeer peer(PeerSettings());
    DtlsStack stack;
    std::vector<std::uint8_t> wrongKey = GoodKey;
    wrongKey[0] ^= 0xFF;
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_FALSE(Connect(stack, peer.GetPort(), wrongKey));
    }
    EXPECT_EQ(stack.notifier.failures, 5);
    EXPECT_TRUE(Connect(stack, peer.GetPort()));
}

}  // namespace
}  // namespace qirstream

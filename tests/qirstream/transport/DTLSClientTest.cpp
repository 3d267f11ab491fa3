#include "qirstream/transport/DTLSClient.h"
#include "qirstream/transport/Logger.h"
#include "qirstream/transport/StringFormat.h"

#include "LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qirstream {
namespace {

using test::LogCapture;
using ::testing::ElementsAre;

// Records every call of the client on the engine; results are scripted.
class RecordingWrapper : public ClientWrapperBase {
public:
    RecordingWrapper() : ClientWrapperBase(Logger(nullptr, "")) {}

    bool Seed() override { return Record("Seed", true); }
    bool SetPSK(const PSKInfo*) override { return Record("SetPSK", true); }
    bool Init(int maximumMs, int minimumMs) override
    {
        initMaximum = maximumMs;
        initMinimum = minimumMs;
        return Record("Init", initResult);
    }
    void Deinit() override { Record("Deinit", true); }
    void Close() override { Record("Close", true); }
    bool Connect(const char*, const char*, const PSKInfo*) override { return Record("Connect", connectResult); }
    bool Handshake() override
    {
        if (handshakeEntered) {
            handshakeEntered();
        }
        return Record("Handshake", handshakeResult);
    }
    int Send(const unsigned char*, std::uint32_t length) override
    {
        ++sends;
        return static_cast<int>(length);
    }

    std::vector<std::string> TakeCalls()
    {
        auto result = calls;
        calls.clear();
        return result;
    }

    bool initResult = true;
    bool connectResult = true;
    bool handshakeResult = true;
    int initMaximum = 0;
    int initMinimum = 0;
    std::atomic<int> sends{0};
    std::function<void()> handshakeEntered;

private:
    bool Record(const char* name, bool result)
    {
        calls.emplace_back(name);
        return result;
    }
    std::vector<std::string> calls;
};

class CountingNotifier : public IClientNotifier {
public:
    void OnHandshakeFailed() override { ++failures; }
    void OnConnectionLost() override {}
    int failures = 0;
};

const std::vector<std::uint8_t> Key(16, 0xAB);

class DTLSClientTest : public ::testing::Test {
protected:
    void SetUp() override { LogCapture::Clear(); }

    bool Connect(DTLSClient& client)
    {
        PSKInfo key("identity", Key);
        return client.Connect("127.0.0.1", "2100", &key);
    }

    std::shared_ptr<RecordingWrapper> wrapper = std::make_shared<RecordingWrapper>();
    CountingNotifier notifier;
};

TEST_F(DTLSClientTest, ConstructionLogsBuildInfoOnce)
{
    DTLSClient client(wrapper, &notifier, &LogCapture::Write);
    EXPECT_THAT(LogCapture::Get(), ElementsAre(std::string("[") + DTLSClient::LogPrefix + "] Build info: " +
                                               DTLSClient::BuildInfo + "\n"));
}

TEST_F(DTLSClientTest, ConnectRunsInitConnectHandshakeWithDefaultTimeouts)
{
    DTLSClient client(wrapper, &notifier, nullptr);
    EXPECT_TRUE(Connect(client));
    EXPECT_TRUE(client.IsOpen());
    EXPECT_THAT(wrapper->TakeCalls(), ElementsAre("Init", "Connect", "Handshake"));
    EXPECT_EQ(wrapper->initMaximum, 6000);
    EXPECT_EQ(wrapper->initMinimum, 100);
    EXPECT_EQ(notifier.failures, 0);
}

TEST_F(DTLSClientTest, ReconnectClosesTheOpenConnectionFirst)
{
    DTLSClient client(wrapper, 800, 50, &notifier, nullptr);
    ASSERT_TRUE(Connect(client));
    wrapper->TakeCalls();
    EXPECT_TRUE(Connect(client));
    EXPECT_THAT(wrapper->TakeCalls(), ElementsAre("Close", "Deinit", "Init", "Connect", "Handshake"));
    EXPECT_EQ(wrapper->initMaximum, 800);
    EXPECT_EQ(wrapper->initMinimum, 50);
}

TEST_F(DTLSClientTest, CloseWhenClosedLeavesTheWrapperAlone)
{
    DTLSClient client(wrapper, &notifier, nullptr);
    client.Close();
    EXPECT_TRUE(wrapper->TakeCalls().empty());
    ASSERT_TRUE(Connect(client));
    wrapper->TakeCalls();
    client.Close();
    client.Close();
    EXPECT_THAT(wrapper->TakeCalls(), ElementsAre("Close", "Deinit"));
}

TEST_F(DTLSClientTest, SendOnlyWhileOpen)
{
    DTLSClient client(wrapper, &notifier, nullptr);
    const unsigned char bytes[3] = {1, 2, 3};
    EXPECT_EQ(client.Send(bytes, 3), 0);
    EXPECT_EQ(wrapper->sends, 0);
    ASSERT_TRUE(Connect(client));
    EXPECT_EQ(client.Send(bytes, 3), 3);
    client.Close();
    EXPECT_EQ(client.Send(bytes, 3), 0);
    EXPECT_EQ(wrapper->sends, 1);
}

// Every failed attempt gives back what Init set up; only a failed handshake notifies.
TEST_F(DTLSClientTest, FailedAttemptsReleaseTheEngine)
{
    struct Case {
        bool init, connect, handshake;
        std::vector<std::string> calls;
        int notifications;
    };
    const std::vector<Case> cases = {
        {false, true, true, {"Init", "Close", "Deinit"}, 0},
        {true, false, true, {"Init", "Connect", "Close", "Deinit"}, 0},
        {true, true, false, {"Init", "Connect", "Handshake", "Close", "Deinit"}, 1},
    };
    for (const auto& c : cases) {
        auto scripted = std::make_shared<RecordingWrapper>();
        scripted->initResult = c.init;
        scripted->connectResult = c.connect;
        scripted->handshakeResult = c.handshake;
        CountingNotifier counting;
        DTLSClient client(scripted, &counting, nullptr);
        EXPECT_FALSE(Connect(client));
        EXPECT_FALSE(client.IsOpen());
        EXPECT_EQ(scripted->TakeCalls(), c.calls);
        EXPECT_EQ(counting.failures, c.notifications);
    }
}

TEST_F(DTLSClientTest, NullNotifierIsSkipped)
{
    wrapper->handshakeResult = false;
    DTLSClient client(wrapper, nullptr, nullptr);
    EXPECT_FALSE(Connect(client));
}

TEST_F(DTLSClientTest, DestructionClosesAnOpenConnection)
{
    {
        DTLSClient client(wrapper, &notifier, nullptr);
        ASSERT_TRUE(Connect(client));
        wrapper->TakeCalls();
    }
    EXPECT_THAT(wrapper->TakeCalls(), ElementsAre("Close", "Deinit"));
}

// A Send that arrives while a handshake runs finds the client closed at once.
TEST_F(DTLSClientTest, SendDuringConnectDoesNotWaitForTheHandshake)
{
    DTLSClient client(wrapper, &notifier, nullptr);
    std::atomic<bool> release{false};
    std::atomic<int> sentDuringHandshake{-1};
    wrapper->handshakeEntered = [&] {
        std::thread sender([&] {
            const unsigned char byte = 7;
            sentDuringHandshake = client.Send(&byte, 1);
        });
        sender.join();
        release = true;
    };
    EXPECT_TRUE(Connect(client));
    EXPECT_TRUE(release);
    EXPECT_EQ(sentDuringHandshake, 0);
}

TEST(DtlsLogger, LineLayout)
{
    LogCapture::Clear();
    Logger prefixed(&LogCapture::Write, "MBEDTLS_CLNT_W");
    Logger plain(&LogCapture::Write, "");
    prefixed.Log("Deinit ok");
    plain.Log("Deinit ok");
    prefixed.Log("Closing done\n");
    prefixed.Log("Send failed! mbedtls_ssl_write returned %d", -26624);
    EXPECT_THAT(LogCapture::Get(), ElementsAre("[MBEDTLS_CLNT_W] Deinit ok\n", "Deinit ok\n",
                                               "[MBEDTLS_CLNT_W] Closing done\n\n",
                                               "[MBEDTLS_CLNT_W] Send failed! mbedtls_ssl_write returned -26624\n"));
}

TEST(DtlsLogger, SilentWithoutLogFunction)
{
    Logger silent(nullptr, "X");
    EXPECT_EQ(silent.GetLogFunction(), nullptr);
    silent.Log("text");
    silent.Log("%s", "text");  // nothing formatted, nothing written, no crash
}

TEST(DtlsStringFormat, FormatsLikePrintf)
{
    EXPECT_EQ(string_format("-0x%x", 26624), "-0x6800");
    EXPECT_EQ(string_format("Connecting to udp %s/%s...", "127.0.0.1", "2100"), "Connecting to udp 127.0.0.1/2100...");
    EXPECT_EQ(string_format("%d - %s", -30592, std::string(300, 'x').c_str()).size(), 309u);
}

TEST(DtlsPskInfo, KeepsExactlySixteenBytes)
{
    std::vector<std::uint8_t> key(16);
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(i * 3);
    }
    PSKInfo good("id", key);
    EXPECT_TRUE(good.IsValid());
    EXPECT_TRUE(std::equal(key.begin(), key.end(), good.psk));
    EXPECT_STREQ(good.identity, "id");

    for (std::size_t length : {0u, 15u, 17u}) {
        PSKInfo bad("id", std::vector<std::uint8_t>(length, 0xFF));
        EXPECT_FALSE(bad.IsValid());
        EXPECT_TRUE(std::all_of(bad.psk, bad.psk + 16, [](std::uint8_t b) { return b == 0; }));
    }
}

}  // namespace
}  // namespace qirstream

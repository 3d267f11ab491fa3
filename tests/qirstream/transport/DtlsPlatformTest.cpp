#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/DtlsTimerProvider.h"
#include "qirstream/transport/DtlsUdpClient.h"

#include "common/files/ScratchFolder.h"
#include "support/execution/Factory.h"

#include <gtest/gtest.h>

#include <mbedtls/ssl.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace qirstream {
namespace {

using Clock = std::chrono::steady_clock;

void WaitUntilElapsed(Clock::time_point start, int ms)
{
    std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
}

TEST(DtlsTimerProvider, CancelledUntilSetAndAfterAZeroFinalDelay)
{
    DtlsTimerProvider timer;
    EXPECT_EQ(timer.GetDelay(), -1);
    timer.SetDelay(25, 100);
    EXPECT_NE(timer.GetDelay(), -1);
    timer.SetDelay(0, 0);
    EXPECT_EQ(timer.GetDelay(), -1);
}

// The timer is polled against the clock; waiting for the clock is the behaviour under test.
TEST(DtlsTimerProvider, ReportsIntermediateThenFinalDelay)
{
    DtlsTimerProvider timer;
    const auto start = Clock::now();
    timer.SetDelay(25, 100);
    const int early = timer.GetDelay();
    if (Clock::now() - start < std::chrono::milliseconds(25)) {
        EXPECT_EQ(early, 0);
    }
    WaitUntilElapsed(start, 26);
    const int middle = timer.GetDelay();
    if (Clock::now() - start < std::chrono::milliseconds(100)) {
        EXPECT_EQ(middle, 1);
    }
    WaitUntilElapsed(start, 101);
    EXPECT_EQ(timer.GetDelay(), 2);
}

TEST(DtlsTimerProvider, IntermediateLongerThanFinalJumpsToFinal)
{
    DtlsTimerProvider timer;
    const auto start = Clock::now();
    timer.SetDelay(500, 30);
    const int early = timer.GetDelay();
    if (Clock::now() - start < std::chrono::milliseconds(30)) {
        EXPECT_EQ(early, 0);
    }
    WaitUntilElapsed(start, 31);
    EXPECT_EQ(timer.GetDelay(), 2);
}

TEST(DtlsEntropyProvider, FillsTheWholeRequestFromTheDevice)
{
    DtlsEntropyProvider provider;
    std::vector<unsigned char> buffer(64, 0);
    std::size_t produced = 99;
    ASSERT_TRUE(provider.GetEntropy(buffer.data(), buffer.size(), &produced));
    EXPECT_EQ(produced, buffer.size());
    EXPECT_NE(std::count(buffer.begin(), buffer.end(), 0), 64);
}

TEST(DtlsEntropyProvider, ShortReadCreditsNothingAndMissingDeviceFails)
{
    const corvane::test::ScratchFolder folder;
    const std::string path = folder / "dtls-entropy-short.bin";
    std::ofstream(path, std::ios::binary) << "abc";
    DtlsEntropyProvider shortDevice(path.c_str());
    unsigned char buffer[16];
    std::size_t produced = 99;
    EXPECT_TRUE(shortDevice.GetEntropy(buffer, sizeof(buffer), &produced));
    EXPECT_EQ(produced, 0u);
    std::remove(path.c_str());

    DtlsEntropyProvider missing("/nonexistent/random-device");
    produced = 99;
    EXPECT_FALSE(missing.GetEntropy(buffer, sizeof(buffer), &produced));
    EXPECT_EQ(produced, 0u);
}

TEST(DtlsEntropyProvider, DefaultFactoryMakesTheDeviceProvider)
{
    auto first = support::Factory<std::unique_ptr<EntropyProviderBase>()>::create();
    auto second = support::Factory<std::unique_ptr<EntropyProviderBase>()>::create();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(dynamic_cast<DtlsEntropyProvider*>(first.get()), nullptr);
}

// A loopback socket that receives but never answers.
class SilentUdpPeer {
public:
    SilentUdpPeer()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentUdpPeer() { ::close(socket_); }
    int GetPort() const { return port_; }
    std::string Receive()
    {
        char buffer[2048];
        const ssize_t count = ::recv(socket_, buffer, sizeof(buffer), 0);
        return count < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(count));
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

TEST(DtlsUdpClient, InstallsTheEngineCallbacks)
{
    DtlsUdpClient client;
    EXPECT_NE(client.GetSendCallback(), nullptr);
    EXPECT_EQ(client.GetReceiveCallback(), nullptr);
    EXPECT_NE(client.GetReceiveWithTimeoutCallback(), nullptr);
}

TEST(DtlsUdpClient, SendsThroughTheCallbackAndTimesOutOnSilence)
{
    SilentUdpPeer peer;
    DtlsUdpClient client;
    client.Open();
    ASSERT_EQ(client.Connect("127.0.0.1", peer.GetPort()), 0);
    const unsigned char bytes[] = {'h', 'i'};
    EXPECT_EQ(client.GetSendCallback()(&client, bytes, sizeof(bytes)), 2);
    EXPECT_EQ(peer.Receive(), "hi");

    unsigned char buffer[32];
    const auto start = Clock::now();
    EXPECT_EQ(client.GetReceiveWithTimeoutCallback()(&client, buffer, sizeof(buffer), 50), MBEDTLS_ERR_SSL_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));
}

// An empty datagram carries no record: it neither ends the connection (a read of 0) nor the wait.
TEST(DtlsUdpClient, EmptyDatagramsAreSkipped)
{
    const int peer = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(peer, reinterpret_cast<sockaddr*>(&address), &size), 0);
    DtlsUdpClient client;
    client.Open();
    ASSERT_EQ(client.Connect("127.0.0.1", ntohs(address.sin_port)), 0);
    const unsigned char hello = 1;
    ASSERT_EQ(client.Send(&hello, 1), 1);
    sockaddr_in from{};
    socklen_t fromSize = sizeof(from);
    char byte = 0;
    ASSERT_EQ(::recvfrom(peer, &byte, 1, 0, reinterpret_cast<sockaddr*>(&from), &fromSize), 1);

    unsigned char buffer[32];
    ::sendto(peer, "", 0, 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    ::sendto(peer, "ok", 2, 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    EXPECT_EQ(client.ReceiveWithTimeout(buffer, sizeof(buffer), 1000), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "ok");

    ::sendto(peer, "", 0, 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    const auto start = Clock::now();
    EXPECT_EQ(client.ReceiveWithTimeout(buffer, sizeof(buffer), 100), MBEDTLS_ERR_SSL_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(95));
    ::close(peer);
}

TEST(DtlsUdpClient, HostThatIsNotDottedIpv4FailsToConnect)
{
    DtlsUdpClient client;
    client.Open();
    EXPECT_EQ(client.Connect("bridge.local", 2100), DtlsUdpClient::ConnectFailed);
    EXPECT_EQ(DtlsUdpClient::ConnectFailed, -68);
    EXPECT_EQ(DtlsUdpClient::BindFailed, -70);
}

TEST(DtlsUdpClient, OpenReplacesAndCloseEndsTheSocket)
{
    SilentUdpPeer peer;
    DtlsUdpClient client;
    client.Open();
    ASSERT_EQ(client.Connect("127.0.0.1", peer.GetPort()), 0);
    client.Open();  // a fresh, unconnected socket replaces the first
    const unsigned char byte = 1;
    EXPECT_EQ(client.Send(&byte, 1), -1);
    ASSERT_EQ(client.Connect("127.0.0.1", peer.GetPort()), 0);
    EXPECT_EQ(client.Send(&byte, 1), 1);
    client.Close();
    EXPECT_EQ(client.Send(&byte, 1), -1);
    unsigned char buffer[8];
    EXPECT_EQ(client.ReceiveWithTimeout(buffer, sizeof(buffer), 10), -1);
}

}  // namespace
}  // namespace qirstream

#include "support/network/SocketUdp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "NetworkTestSupport.h"

namespace support {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::LogCapture;
using testing::LoopbackPeer;
using testing::RecordingCMethodDelegate;
using testing::ScopedCMethodDelegate;

// One completion of an asynchronous operation.
struct Completion {
    int code;
    std::string message;
    unsigned int bytes;
};

// Collects completions; the test waits on it instead of sleeping.
class CompletionLog {
public:
    SocketCallback callback() {
        return [this](const SocketError& result, unsigned int bytes) {
            std::lock_guard<std::mutex> lock(mutex);
            completions.push_back({result.get_code(), result.get_message(), bytes});
            changed.notify_all();
        };
    }

    std::vector<Completion> wait_for(size_t count, std::chrono::milliseconds limit = 5s) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, limit, [&] { return completions.size() >= count; });
        return completions;
    }

    std::vector<Completion> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return completions;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Completion> completions;
};

long long elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

SocketAddress loopback_address(std::uint16_t port) {
    return SocketAddress("127.0.0.1", port);
}

// A socket connected to the peer, which has learnt the socket's address from a first datagram.
class ConnectedSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socket.bind(), 0);
        ASSERT_EQ(socket.connect(loopback_address(peer.port())), 0);
        ASSERT_EQ(socket.send("hello", 5), 5);
        ASSERT_EQ(peer.receive(), std::optional<std::string>("hello"));
    }

    LoopbackPeer peer;
    SocketUdp socket{SocketAddress("127.0.0.1", 0)};
};

TEST(SocketUdp, AddressThatIsNotIPv4MakesNoSocket) {
    SocketUdp socket(SocketAddress("localhost", 0));
    CompletionLog log;
    std::string output;

    EXPECT_FALSE(socket.is_open());
    EXPECT_EQ(socket.bind(), 0);
    EXPECT_FALSE(socket.is_bound());
    EXPECT_EQ(socket.connect(loopback_address(9)), -1);
    EXPECT_EQ(socket.async_send("x", loopback_address(9), log.callback()), -1);
    EXPECT_EQ(socket.async_receive(output, 16, log.callback()), -1);
    EXPECT_EQ(socket.send("x", 1), -1);
    socket.close();
    EXPECT_TRUE(log.all().empty());
}

TEST(SocketUdp, BindsOnce) {
    SocketUdp socket(SocketAddress("127.0.0.1", 0));
    ASSERT_TRUE(socket.is_open());
    EXPECT_EQ(socket.bind(), 0);
    EXPECT_TRUE(socket.is_bound());
    EXPECT_EQ(socket.bind(), 0);
    socket.close();
    EXPECT_FALSE(socket.is_open());
    EXPECT_FALSE(socket.is_bound());
    socket.close();
}

struct OptionCase {
    const char* name;
    int (SocketUdp::*set)(int);
    int (SocketUdp::*get)();
    int (SocketUdp::*get_other)();
};

void PrintTo(const OptionCase& option, std::ostream* out) {
    *out << option.name;
}

class SocketUdpOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SocketUdpOptions, WorkOnlyBeforeBind) {
    const OptionCase& option = GetParam();
    SocketUdp socket(SocketAddress("127.0.0.1", 0));
    EXPECT_EQ((socket.*option.get)(), 0);
    EXPECT_EQ((socket.*option.set)(1), 0);
    EXPECT_NE((socket.*option.get)(), 0);
    EXPECT_EQ((socket.*option.get_other)(), 0);

    ASSERT_EQ(socket.bind(), 0);
    EXPECT_EQ((socket.*option.set)(0), -1);
    EXPECT_EQ((socket.*option.get)(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SocketUdpOptions,
    ::testing::Values(OptionCase{"ReuseAddress", &SocketUdp::set_reuse_address,
                                 &SocketUdp::get_reuse_address, &SocketUdp::get_broadcast},
                      OptionCase{"Broadcast", &SocketUdp::set_broadcast, &SocketUdp::get_broadcast,
                                 &SocketUdp::get_reuse_address}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(SocketUdp, MulticastMembershipOnlyBeforeBind) {
    SocketUdp socket;
    const SocketAddress group("239.255.255.250", 0);
    EXPECT_EQ(socket.join_multicast_group(SocketAddress("not-a-group", 0)), -1);
    EXPECT_EQ(socket.join_multicast_group(group), 0);
    EXPECT_EQ(socket.leave_multicast_group(group), 0);
    ASSERT_EQ(socket.bind(), 0);
    EXPECT_EQ(socket.join_multicast_group(group), -1);
    EXPECT_EQ(socket.leave_multicast_group(group), -1);
}

TEST(SocketUdp, ReceiveNeedsAnOpenConnectedSocketAndABuffer) {
    LogCapture captured;
    char buffer[16];
    SocketUdp socket(SocketAddress("127.0.0.1", 0));
    EXPECT_EQ(socket.receive(buffer, sizeof(buffer), 10), -1);
    EXPECT_TRUE(captured.contains("SocketUdp: socket not connected"));

    LoopbackPeer peer;
    ASSERT_EQ(socket.connect(loopback_address(peer.port())), 0);
    EXPECT_EQ(socket.receive(buffer, 0, 10), -1);
    EXPECT_TRUE(captured.contains("SocketUdp: buffer length is 0"));

    socket.close();
    EXPECT_EQ(socket.receive(buffer, sizeof(buffer), 10), -1);
    EXPECT_TRUE(captured.contains("SocketUdp: socket not open"));
    EXPECT_EQ(socket.send("x", 1), -1);
}

TEST_F(ConnectedSocketTest, ReceiveTimesOut) {
    LogCapture captured;
    char buffer[64];
    const auto start = Clock::now();
    EXPECT_EQ(socket.receive(buffer, sizeof(buffer), 250), -3);
    const long long waited = elapsed_ms(start);
    EXPECT_GE(waited, 240);
    EXPECT_LT(waited, 2000);
    EXPECT_TRUE(captured.contains("SocketUdp: socket timed out"));
}

TEST_F(ConnectedSocketTest, ReceiveWithoutTimeOutWaitsForTheDatagram) {
    LogCapture captured;
    auto received = std::async(std::launch::async, [this] {
        char buffer[64];
        const ssize_t count = socket.receive(buffer, sizeof(buffer), 0);
        return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
    });
    ASSERT_TRUE(peer.reply("pong"));
    EXPECT_EQ(received.get(), "pong");
    EXPECT_TRUE(captured.contains("SocketUdp: received data: pong"));
}

TEST_F(ConnectedSocketTest, ReceiveCutsADatagramToTheBuffer) {
    ASSERT_TRUE(peer.reply(std::string(600, 'z')));
    char buffer[512];
    EXPECT_EQ(socket.receive(buffer, sizeof(buffer), 2000), 512);
}

TEST(SocketUdp, AsyncSendCallsBackOnceAndRefusesASecondSendMeanwhile) {
    LoopbackPeer peer;
    SocketUdp socket;
    ASSERT_EQ(socket.bind(), 0);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<Completion> done;
    std::atomic<int> calls{0};
    const std::string data(100, 'a');
    ASSERT_EQ(socket.async_send(data, loopback_address(peer.port()),
                                [&](const SocketError& result, unsigned int bytes) {
                                    ++calls;
                                    done.set_value({result.get_code(), result.get_message(), bytes});
                                    released.wait();
                                }),
              0);
    const Completion completion = done.get_future().get();
    EXPECT_EQ(socket.async_send(data, loopback_address(peer.port()), {}), -1);
    release.set_value();
    socket.close();

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completion.code, 0);
    EXPECT_EQ(completion.message, "");
    EXPECT_EQ(completion.bytes, 100u);
    EXPECT_EQ(peer.receive(), std::optional<std::string>(data));
}

TEST(SocketUdp, AsyncSendToATextThatIsNotIPv4FailsAndSendingGoesOn) {
    LoopbackPeer peer;
    SocketUdp socket;
    CompletionLog log;
    ASSERT_EQ(socket.async_send("data", SocketAddress("bridge.local", 1900), log.callback()), 0);
    const std::vector<Completion> completions = log.wait_for(1);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].code, -1);
    EXPECT_EQ(completions[0].message.rfind("socket failure, INET_PTON() failed with code:", 0), 0u)
        << completions[0].message;
    EXPECT_EQ(completions[0].bytes, 0u);

    // The worker clears its busy mark right after the callback returns.
    const auto deadline = Clock::now() + 5s;
    int started = -1;
    while (started != 0 && Clock::now() < deadline) {
        started = socket.async_send("again", loopback_address(peer.port()), log.callback());
        std::this_thread::yield();
    }
    EXPECT_EQ(started, 0);
    EXPECT_EQ(peer.receive(), std::optional<std::string>("again"));
    socket.close();
    EXPECT_EQ(log.all().size(), 2u);
}

TEST(SocketUdp, CloseEndsAWaitingAsyncReceiveWithOneCallback) {
    LogCapture captured;
    SocketUdp socket(SocketAddress("127.0.0.1", 0));
    ASSERT_EQ(socket.bind(), 0);
    CompletionLog log;
    std::string output;
    ASSERT_EQ(socket.async_receive(output, 512, log.callback()), 0);
    EXPECT_EQ(socket.async_receive(output, 512, log.callback()), -1);

    const auto start = Clock::now();
    socket.close();
    EXPECT_LT(elapsed_ms(start), 1000);

    const std::vector<Completion> completions = log.all();  // close waited for the worker
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].code, -2);
    EXPECT_EQ(completions[0].message, "socket closed");
    EXPECT_EQ(completions[0].bytes, 0u);
    EXPECT_TRUE(captured.contains("SocketUdp: socket closed"));
}

TEST(SocketUdp, AsyncReceiveOfNothingFailsAtOnce) {
    SocketUdp socket;
    CompletionLog log;
    std::string output;
    ASSERT_EQ(socket.async_receive(output, 0, log.callback()), 0);
    const std::vector<Completion> completions = log.wait_for(1);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].code, -1);
    EXPECT_EQ(completions[0].message, "buffer length is 0");
    EXPECT_EQ(completions[0].bytes, 0u);
}

TEST(SocketUdp, UnsupportedOperationsNeverCallBack) {
    SocketUdp socket;
    CompletionLog log;
    std::string output;
    SocketAddress sender("0.0.0.0", 0);
    EXPECT_EQ(socket.async_send_connected("x", log.callback()), -1);
    EXPECT_EQ(socket.async_receive_from(output, 16, sender, log.callback()), -1);
    socket.close();
    EXPECT_TRUE(log.all().empty());
}

struct ReceiveSizeCase {
    size_t datagram;
    size_t requested;
    size_t expected;
};

void PrintTo(const ReceiveSizeCase& test, std::ostream* out) {
    *out << test.datagram << " bytes into " << test.requested;
}

class AsyncReceiveSizes : public ConnectedSocketTest,
                          public ::testing::WithParamInterface<ReceiveSizeCase> {};

// Requests above 4096 bytes used to overflow a fixed worker buffer.
TEST_P(AsyncReceiveSizes, DeliverAtMostTheRequestedLength) {
    const ReceiveSizeCase& size = GetParam();
    std::string datagram(size.datagram, '\0');
    for (size_t i = 0; i < datagram.size(); ++i) {
        datagram[i] = static_cast<char>('a' + i % 26);
    }
    CompletionLog log;
    std::string output;
    ASSERT_EQ(socket.async_receive(output, size.requested, log.callback()), 0);
    ASSERT_TRUE(peer.reply(datagram));
    const std::vector<Completion> completions = log.wait_for(1);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].code, 0);
    EXPECT_EQ(completions[0].bytes, size.expected);
    EXPECT_EQ(output, datagram.substr(0, size.expected));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AsyncReceiveSizes,
                         ::testing::Values(ReceiveSizeCase{600, 512, 512},
                                           ReceiveSizeCase{100, 512, 100},
                                           ReceiveSizeCase{6000, 8192, 6000},
                                           ReceiveSizeCase{9000, 1u << 20, 9000}));

TEST_F(ConnectedSocketTest, RepeatedAsyncReceivesCollectSeveralReplies) {
    for (const char* reply : {"first", "second", "third"}) {
        CompletionLog log;
        std::string output;
        ASSERT_EQ(socket.async_receive(output, 512, log.callback()), 0);
        ASSERT_TRUE(peer.reply(reply));
        ASSERT_EQ(log.wait_for(1).size(), 1u);
        EXPECT_EQ(output, reply);
    }
}

// Descriptors of 1024 and above do not fit an fd_set; waiting must still work on them.
TEST(SocketUdp, WorksOnADescriptorAbove1023) {
    constexpr int high = 1500;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur <= static_cast<rlim_t>(high)) {
        if (limit.rlim_max <= static_cast<rlim_t>(high)) {
            GTEST_SKIP() << "the hard descriptor limit is below " << high;
        }
        limit.rlim_cur = limit.rlim_max;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    auto table = std::make_shared<RecordingCMethodDelegate>();
    table->on_socket = [](int domain, int type, int protocol) {
        const int made = ::socket(domain, type, protocol);
        const int moved = ::fcntl(made, F_DUPFD, high);
        ::close(made);
        return moved;
    };
    ScopedCMethodDelegate scoped(table);

    LoopbackPeer peer;
    SocketUdp socket(SocketAddress("127.0.0.1", 0));
    ASSERT_TRUE(socket.is_open());
    ASSERT_GE(table->descriptors_of("socket").at(0), high);
    ASSERT_EQ(socket.bind(), 0);
    ASSERT_EQ(socket.connect(loopback_address(peer.port())), 0);
    ASSERT_EQ(socket.send("ping", 4), 4);
    ASSERT_EQ(peer.receive(), std::optional<std::string>("ping"));

    char buffer[64];
    EXPECT_EQ(socket.receive(buffer, sizeof(buffer), 50), -3);
    ASSERT_TRUE(peer.reply("pong"));
    ASSERT_EQ(socket.receive(buffer, sizeof(buffer), 2000), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");

    CompletionLog log;
    std::string output;
    ASSERT_EQ(socket.async_receive(output, 512, log.callback()), 0);
    ASSERT_TRUE(peer.reply("async pong"));
    ASSERT_EQ(log.wait_for(1).size(), 1u);
    EXPECT_EQ(output, "async pong");
}

// A socket waiting for data must not hold up the other sockets of the process: the stream sends
// its frames while discovery sockets wait.
TEST(SocketUdp, SendIsNotHeldUpByAReceiveWaitingOnAnotherSocket) {
    auto table = std::make_shared<RecordingCMethodDelegate>();
    std::promise<void> waiting;
    std::atomic<bool> signalled{false};
    table->on_poll = [&] {
        if (!signalled.exchange(true)) {
            waiting.set_value();
        }
    };
    ScopedCMethodDelegate scoped(table);

    LoopbackPeer quiet_peer;
    SocketUdp waiter(SocketAddress("127.0.0.1", 0));
    ASSERT_EQ(waiter.connect(loopback_address(quiet_peer.port())), 0);
    LoopbackPeer peer;
    SocketUdp sender(SocketAddress("127.0.0.1", 0));
    ASSERT_EQ(sender.connect(loopback_address(peer.port())), 0);

    std::atomic<bool> wait_over{false};
    std::thread waiting_thread([&] {
        char buffer[16];
        EXPECT_EQ(waiter.receive(buffer, sizeof(buffer), 1000), -3);
        wait_over = true;
    });
    waiting.get_future().wait();  // the waiter is inside its 1-second poll

    const auto start = Clock::now();
    EXPECT_EQ(sender.send("frame", 5), 5);
    const long long took = elapsed_ms(start);
    EXPECT_FALSE(wait_over) << "the send waited for the other socket's receive";
    EXPECT_LT(took, 50);
    RecordProperty("send_ms", static_cast<int>(took));
    waiting_thread.join();
    EXPECT_EQ(peer.receive(), std::optional<std::string>("frame"));
}

}  // namespace
}  // namespace support

#include "support/network/SocketUdpDelegator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "NetworkTestSupport.h"
#include "support/network/SocketUdpDelegatorProvider.h"
#include "support/network/SocketUdpDelegatorProviderImpl.h"

namespace support {
namespace {

using testing::LoopbackPeer;
using testing::RecordingCMethodDelegate;
using testing::ScopedCMethodDelegate;

// A socket that makes no system call and keeps each operation with its arguments.
class RecordingSocket : public SocketUdp {
public:
    RecordingSocket() : SocketUdp(SocketAddress("no socket", 0)) {}

    std::vector<std::string> calls;

    int bind() override { return note("bind", 11); }
    int connect(const SocketAddress& remote) override {
        return note("connect " + remote.get_ip() + ":" + std::to_string(remote.get_port()), 12);
    }
    void close() override { note("close", 0); }
    bool is_open() const override { return true; }
    bool is_bound() const override { return true; }
    int async_send_connected(const std::string& data, SocketCallback callback) override {
        callback(SocketError("", 0), 1);
        return note("async_send_connected " + data, 13);
    }
    int async_send(const std::string& data, const SocketAddress& to, SocketCallback callback) override {
        callback(SocketError("sent", 0), static_cast<unsigned>(data.size()));
        return note("async_send " + data + " " + to.get_ip() + ":" + std::to_string(to.get_port()), 14);
    }
    ssize_t send(const char* data, size_t length) override {
        return note("send " + std::string(data, length), 15);
    }
    int async_receive(std::string& output, size_t length, SocketCallback callback) override {
        output = "reply";
        callback(SocketError("", 0), 5);
        return note("async_receive " + std::to_string(length), 16);
    }
    int async_receive_from(std::string&, size_t length, SocketAddress& sender, SocketCallback) override {
        sender.set_ip("10.0.0.9");
        return note("async_receive_from " + std::to_string(length), 17);
    }
    ssize_t receive(char* buffer, size_t length, unsigned timeout_ms) override {
        buffer[0] = 'r';
        return note("receive " + std::to_string(length) + " " + std::to_string(timeout_ms), 18);
    }
    int get_reuse_address() override { return note("get_reuse_address", 19); }
    int set_reuse_address(int value) override { return note("set_reuse_address " + std::to_string(value), 20); }
    int get_broadcast() override { return note("get_broadcast", 21); }
    int set_broadcast(int value) override { return note("set_broadcast " + std::to_string(value), 22); }
    int join_multicast_group(const SocketAddress& group) override {
        return note("join_multicast_group " + group.get_ip(), 23);
    }
    int leave_multicast_group(const SocketAddress& group) override {
        return note("leave_multicast_group " + group.get_ip(), 24);
    }

private:
    int note(const std::string& call, int result) {
        calls.push_back(call);
        return result;
    }
};

class ProviderOf : public SocketUdpDelegatorProvider {
public:
    explicit ProviderOf(std::shared_ptr<SocketUdp> socket) : socket(std::move(socket)) {}
    std::shared_ptr<SocketUdp> get_delegate(const SocketAddress& address) override {
        addresses.push_back(address.get_ip() + ":" + std::to_string(address.get_port()));
        return socket;
    }
    std::vector<std::string> addresses;

private:
    std::shared_ptr<SocketUdp> socket;
};

// Puts the default provider back after each test.
class SocketUdpDelegatorTest : public ::testing::Test {
protected:
    void TearDown() override { set_socket_udp_delegator_provider(nullptr); }
};

TEST_F(SocketUdpDelegatorTest, DefaultProviderGivesAPlainWorkingSocket) {
    LoopbackPeer peer;
    SocketUdpDelegator socket;
    EXPECT_TRUE(socket.is_open());
    EXPECT_EQ(socket.set_reuse_address(1), 0);
    EXPECT_NE(socket.get_reuse_address(), 0);
    ASSERT_EQ(socket.bind(), 0);
    EXPECT_TRUE(socket.is_bound());
    EXPECT_EQ(socket.set_reuse_address(1), -1);
    ASSERT_EQ(socket.connect(SocketAddress("127.0.0.1", peer.port())), 0);
    ASSERT_EQ(socket.send("ping", 4), 4);
    ASSERT_EQ(peer.receive(), std::optional<std::string>("ping"));
    ASSERT_TRUE(peer.reply("pong"));
    char buffer[16];
    ASSERT_EQ(socket.receive(buffer, sizeof(buffer), 2000), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
    socket.close();
    EXPECT_FALSE(socket.is_open());
}

TEST_F(SocketUdpDelegatorTest, MakesTwoSocketsAndClosesBoth) {
    auto table = std::make_shared<RecordingCMethodDelegate>();
    ScopedCMethodDelegate scoped(table);
    {
        SocketUdpDelegator socket(SocketAddress("127.0.0.1", 0));
        EXPECT_EQ(table->descriptors_of("socket").size(), 2u);
        EXPECT_TRUE(table->descriptors_of("close").empty());
    }
    std::vector<int> made = table->descriptors_of("socket");
    std::vector<int> closed = table->descriptors_of("close");
    std::sort(made.begin(), made.end());
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, made);
}

TEST_F(SocketUdpDelegatorTest, InstalledProviderReceivesEveryOperationWithItsArguments) {
    SocketUdpDelegator earlier;
    auto recorder = std::make_shared<RecordingSocket>();
    auto provider = std::make_shared<ProviderOf>(recorder);
    set_socket_udp_delegator_provider(provider);

    SocketUdpDelegator socket(SocketAddress("192.168.1.20", 7));
    EXPECT_EQ(provider->addresses, std::vector<std::string>{"192.168.1.20:7"});

    std::vector<std::pair<std::string, unsigned>> callbacks;
    const SocketCallback callback = [&](const SocketError& result, unsigned bytes) {
        callbacks.emplace_back(result.get_message(), bytes);
    };
    std::string output;
    SocketAddress sender("0.0.0.0", 0);
    char buffer[8];
    EXPECT_EQ(socket.bind(), 11);
    EXPECT_EQ(socket.connect(SocketAddress("10.0.0.2", 2100)), 12);
    EXPECT_EQ(socket.async_send_connected("abc", callback), 13);
    EXPECT_EQ(socket.async_send("M-SEARCH", SocketAddress("239.255.255.250", 1900), callback), 14);
    EXPECT_EQ(socket.send("frame", 5), 15);
    EXPECT_EQ(socket.async_receive(output, 512, callback), 16);
    EXPECT_EQ(socket.async_receive_from(output, 64, sender, callback), 17);
    EXPECT_EQ(socket.receive(buffer, sizeof(buffer), 250), 18);
    EXPECT_EQ(socket.get_reuse_address(), 19);
    EXPECT_EQ(socket.set_reuse_address(1), 20);
    EXPECT_EQ(socket.get_broadcast(), 21);
    EXPECT_EQ(socket.set_broadcast(1), 22);
    EXPECT_EQ(socket.join_multicast_group(SocketAddress("239.255.255.250", 0)), 23);
    EXPECT_EQ(socket.leave_multicast_group(SocketAddress("239.255.255.250", 0)), 24);
    EXPECT_TRUE(socket.is_open());
    EXPECT_TRUE(socket.is_bound());
    socket.close();

    const std::vector<std::string> expected = {
        "bind", "connect 10.0.0.2:2100", "async_send_connected abc",
        "async_send M-SEARCH 239.255.255.250:1900", "send frame", "async_receive 512",
        "async_receive_from 64", "receive 8 250", "get_reuse_address", "set_reuse_address 1",
        "get_broadcast", "set_broadcast 1", "join_multicast_group 239.255.255.250",
        "leave_multicast_group 239.255.255.250", "close"};
    EXPECT_EQ(recorder->calls, expected);
    EXPECT_EQ(output, "reply");
    EXPECT_EQ(sender.get_ip(), "10.0.0.9");
    EXPECT_EQ(buffer[0], 'r');
    const std::vector<std::pair<std::string, unsigned>> expected_callbacks = {
        {"", 1}, {"sent", 8}, {"", 5}};
    EXPECT_EQ(callbacks, expected_callbacks);

    // The delegator made before the provider was installed kept its plain socket.
    EXPECT_TRUE(earlier.is_open());
    EXPECT_EQ(earlier.bind(), 0);
    EXPECT_EQ(recorder->calls.size(), expected.size());
}

TEST_F(SocketUdpDelegatorTest, AProviderThatMakesNoSocketLeavesAClosedSocket) {
    set_socket_udp_delegator_provider(std::make_shared<ProviderOf>(nullptr));
    SocketUdpDelegator socket;
    std::string output;
    bool called = false;
    const SocketCallback callback = [&](const SocketError&, unsigned) { called = true; };
    EXPECT_FALSE(socket.is_open());
    EXPECT_EQ(socket.bind(), 0);
    EXPECT_EQ(socket.connect(SocketAddress("127.0.0.1", 9)), -1);
    EXPECT_EQ(socket.async_send("x", SocketAddress("127.0.0.1", 9), callback), -1);
    EXPECT_EQ(socket.async_receive(output, 16, callback), -1);
    socket.close();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace support

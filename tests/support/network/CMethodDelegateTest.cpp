#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "NetworkTestSupport.h"
#include "support/network/CMethodDelegate.h"

namespace support {
namespace {

using testing::LoopbackPeer;
using testing::RecordingCMethodDelegate;
using testing::ScopedCMethodDelegate;

TEST(CMethodDelegate, DefaultTableMakesTheSystemCalls) {
    const int descriptor = c_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(descriptor, 0);

    sockaddr_in address = LoopbackPeer::loopback(0);
    EXPECT_EQ(c_bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    int value = 1;
    EXPECT_EQ(c_setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)), 0);
    value = 0;
    socklen_t size = sizeof(value);
    EXPECT_EQ(c_getsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &value, &size), 0);
    EXPECT_NE(value, 0);

    pollfd wait{descriptor, POLLIN, 0};
    EXPECT_EQ(c_poll(&wait, 1, 0), 0);

    char byte = 0;
    EXPECT_EQ(c_recv(descriptor, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(c_errno(), EAGAIN);

    EXPECT_EQ(c_close(descriptor), 0);
    EXPECT_EQ(c_close(descriptor), -1);
    EXPECT_EQ(c_errno(), EBADF);
}

TEST(CMethodDelegate, InetPtonReportsValidTextOnly) {
    in_addr address{};
    EXPECT_EQ(c_inet_pton(AF_INET, "192.168.1.20", &address), 1);
    EXPECT_EQ(ntohl(address.s_addr), 0xC0A80114u);
    EXPECT_EQ(c_inet_pton(AF_INET, "localhost", &address), 0);
    EXPECT_EQ(c_inet_pton(AF_INET, "1.2.3", &address), 0);
}

TEST(CMethodDelegate, SetNonblockingAddsOnlyThatFlag) {
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::fcntl(descriptor, F_SETFL, O_APPEND), 0);  // a flag that must survive
    const int before = ::fcntl(descriptor, F_GETFL, 0);
    ASSERT_EQ(before & O_NONBLOCK, 0);

    EXPECT_EQ(c_set_nonblocking(descriptor), 0);
    EXPECT_EQ(::fcntl(descriptor, F_GETFL, 0), before | O_NONBLOCK);

    ::close(descriptor);
    EXPECT_EQ(c_set_nonblocking(descriptor), -1);
}

TEST(CMethodDelegate, InstalledTableReceivesEveryCallAndThePreviousOneIsReleased) {
    auto first = std::make_shared<RecordingCMethodDelegate>();
    std::weak_ptr<RecordingCMethodDelegate> first_alive = first;
    ScopedCMethodDelegate scoped(first);
    first.reset();

    const int descriptor = c_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(descriptor, 0);
    c_set_nonblocking(descriptor);
    pollfd wait{descriptor, POLLIN, 0};
    c_poll(&wait, 1, 0);
    c_close(descriptor);

    auto recorder = first_alive.lock();
    ASSERT_TRUE(recorder);
    const std::vector<testing::RecordedCall> calls = recorder->calls();
    ASSERT_EQ(calls.size(), 4u);
    const char* names[] = {"socket", "set_nonblocking", "poll", "close"};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].name, names[i]);
        EXPECT_EQ(calls[i].descriptor, descriptor);
    }
    recorder.reset();

    auto second = std::make_shared<RecordingCMethodDelegate>();
    set_c_method_delegate(second);
    EXPECT_TRUE(first_alive.expired());
    c_errno();
    EXPECT_EQ(second->calls().size(), 0u);  // get_errno is not recorded; nothing else was called
}

TEST(CMethodDelegate, ErrnoOfAFailedCallSurvivesTheWrapper) {
    ScopedCMethodDelegate scoped(std::make_shared<RecordingCMethodDelegate>());
    EXPECT_EQ(c_close(-5), -1);
    EXPECT_EQ(c_errno(), EBADF);
}

}  // namespace
}  // namespace support

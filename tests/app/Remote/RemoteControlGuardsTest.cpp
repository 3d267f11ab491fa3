// The pieces the remote control guards itself with: who owns a loopback peer's socket, and how
// much a client may write to the log.

#include "Source/Remote/LogBudget.h"
#include "Source/Remote/SocketOwner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using Corvane::LogBudget;
using Corvane::SocketOwner;

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

// Port 24851 is 6113 in hexadecimal, 40000 is 9C40, 40001 is 9C41.
const std::string kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:6113 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1 0 100 0 0 10 0\n"
    "   1: 0100007F:6113 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 2 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:9C40 0100007F:6113 01 00000000:00000000 00:00000000 00000000  1000        0 3 1 0 20 4 30 10 -1\n"
    "   3: 0000000000000000FFFF00000100007F:9C41 0000000000000000FFFF00000100007F:6113 01 "
    "00000000:00000000 00:00000000 00000000  2000        0 4 1 0 20 4 30 10 -1\n"
    "   4: garbage\n";

TEST(SocketOwner, FindsThePeersOwnSocketInTheTable) {
    struct Case {
        const char* what;
        quint16 peerPort;
        quint16 localPort;
        std::optional<uid_t> expected;
    };
    const std::vector<Case> cases = {
        {"IPv4 peer, listed after our own end of the connection", 40000, 24851, 1000},
        {"dual-stack peer, listed in IPv4-mapped form", 40001, 24851, 2000},
        {"a port nobody uses", 40002, 24851, std::nullopt},
        {"the right peer port towards another server", 40000, 24852, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SocketOwner::FindInTable(kTable, kLoopback, c.peerPort, kLoopback, c.localPort), c.expected)
            << c.what;
    }
}

TEST(SocketOwner, ARealLoopbackPeerBelongsToThisProcessesUser) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    sockaddr_in peer{};
    length = sizeof(peer);
    const int accepted = ::accept(server, reinterpret_cast<sockaddr*>(&peer), &length);
    ASSERT_GE(accepted, 0);

    const auto owner = SocketOwner::OfPeer(kLoopback, ntohs(peer.sin_port), kLoopback, ntohs(address.sin_port));
    EXPECT_EQ(owner, std::optional<uid_t>(::geteuid()));
    ::close(client);
    ::close(accepted);
    ::close(server);
}

TEST(LogBudget, HoldsAtMostItsCapacityAndRefillsWithTime) {
    const auto start = LogBudget::Clock::time_point();
    LogBudget budget(100, 10, start);
    struct Step {
        double atSeconds;
        size_t bytes;
        bool taken;
    };
    const std::vector<Step> steps = {
        {0, 60, true},    // 40 left
        {0, 50, false},   // not enough: nothing is taken
        {0, 40, true},    // 0 left
        {1, 11, false},   // 10 refilled
        {1, 10, true},
        {100, 101, false},  // refilled to the capacity, not beyond it
        {100, 100, true},
    };
    for (const Step& step : steps) {
        const auto now = start + std::chrono::duration_cast<LogBudget::Clock::duration>(
                                     std::chrono::duration<double>(step.atSeconds));
        EXPECT_EQ(budget.Take(step.bytes, now), step.taken) << step.bytes << " bytes at " << step.atSeconds << " s";
    }
}

}  // namespace

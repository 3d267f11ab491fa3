#include "../bridge/BridgeSimSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace qirstream {
namespace {

// A loopback UDP port that a tool could send to; tells whether anything arrived.
class UdpWitness {
public:
    UdpWitness() {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~UdpWitness() { ::close(fd); }
    bool Received() const {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }

    int fd = -1;
    int port = 0;
};

// Every bad argument is refused with the usage text and a non-zero exit, before any traffic.
TEST(QirStreamSendToolTest, RefusesBadArgumentsBeforeAnyTraffic) {
    UdpWitness witness;
    ASSERT_GT(witness.port, 0);
    const std::string port = std::to_string(witness.port);
    const std::string key = "00112233445566778899aabbccddeeff";
    const std::string tail = " --port " + port + " --frames 2";
    const char* const cases[] = {
        "--address '127.0.0.1 junk' --udp",
        "--address '127.0.0.1;rm' --udp",
        "--address 999.1.1.1 --udp",
        "--address '' --udp",
        "--address localhost --udp",
        "--address 0.0.0.0 --udp",
        "--address 255.255.255.255 --udp",
        "--address 127.0.0.1 --identity me --key 00112233445566778899AABBCCDDEEFG",
        "--address 127.0.0.1 --identity me --key 0011",
        "--address 127.0.0.1 --identity '' --key 00112233445566778899AABBCCDDEEFF",
        "--address 127.0.0.1 --udp --rate ''",
        "--address 127.0.0.1 --udp --rate 5x",
        "--address 127.0.0.1 --udp --group short",
        "--address 127.0.0.1 --udp --unknown",
        "--address",
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        const std::string line = std::string(CORVANE_BINARY_DIR) + "/bin/qir-stream-send " + arguments + tail;
        const auto run = corvane::test::RunCommandLine(line + " 2>&1");
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("usage: qir-stream-send"), std::string::npos) << run.output;
        EXPECT_FALSE(witness.Received());
    }
    // The same command line with good arguments does send, so the witness can see traffic.
    const auto good = corvane::test::RunCommandLine(std::string(CORVANE_BINARY_DIR) +
                                                    "/bin/qir-stream-send --address 127.0.0.1 --udp --key " + key + tail);
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_TRUE(witness.Received());
}

}  // namespace
}  // namespace qirstream

#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"

#include "StreamTestBridge.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace qirstream::test {
namespace {

constexpr const char* OpensslPath = "/usr/bin/openssl";

int DiscardLog(const char*)
{
    return 0;
}

std::uint16_t FreeUdpPort()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(local);
    ::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &size);
    ::close(probe);
    return ntohs(local.sin_port);
}

std::size_t Count(const std::string& text, const std::string& fragment)
{
    std::size_t count = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) {
        ++count;
    }
    return count;
}

// The OpenSSL command-line DTLS 1.2 PSK server on loopback, as an independent peer.
// Its standard input stays open (it would stop reading otherwise); what it decrypts
// goes to a file.
class OpensslServer {
public:
    OpensslServer(std::uint16_t port, const std::string& identity, const std::string& hexKey)
        : output_(::testing::TempDir() + "openssl-dtls-" + std::to_string(port) + ".out")
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return;
        }
        stdin_ = pipeEnds[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> args = {OpensslPath, "s_server", "-dtls1_2", "-accept", accept, "-nocert",
                                         "-psk", hexKey, "-psk_identity", identity,
                                         "-cipher", "PSK-AES128-GCM-SHA256"};
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, OpensslPath, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[0]);
    }

    ~OpensslServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdin_ >= 0) {
            ::close(stdin_);
        }
        std::remove(output_.c_str());
    }

    std::string Output() const
    {
        std::ifstream in(output_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits (polling its output file) until the fragment has appeared the given number of times.
    bool WaitFor(const std::string& fragment, std::chrono::milliseconds timeout, std::size_t times = 1) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Count(Output(), fragment) >= times) {
                return true;
            }
            ::poll(nullptr, 0, 20);
        }
        return false;
    }

    bool Started() const { return pid_ > 0; }

private:
    std::string output_;
    pid_t pid_ = -1;
    int stdin_ = -1;
};

TEST(DtlsInterop, HandshakeAndMessagesWithTheOpensslServer)
{
    if (::access(OpensslPath, X_OK) != 0) {
        GTEST_SKIP() << "no openssl command";
    }
    const std::uint16_t port = FreeUdpPort();
    OpensslServer server(port, TestAppId, "00112233445566778899aabbccddeeff");
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("ACCEPT", std::chrono::seconds(10)));

    DtlsConnector connector(std::make_shared<DtlsEntropyProvider>(), &DiscardLog);
    auto bridge = MakeReadyBridge(true);
    ASSERT_TRUE(connector.Connect(bridge, port));
    const std::string message = "QirStream-interop";
    for (int i = 0; i < 3; ++i) {
        connector.Send(reinterpret_cast<const std::uint8_t*>(message.data()),
                       static_cast<std::uint32_t>(message.size()));
    }
    ASSERT_TRUE(server.WaitFor(message, std::chrono::seconds(10), 3)) << server.Output();
    EXPECT_EQ(Count(server.Output(), message), 3u);
    connector.Disconnect();
}

}  // namespace
}  // namespace qirstream::test

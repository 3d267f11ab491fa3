#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SimUnderTest.h"
#include "common/files/ScratchFolder.h"

namespace simtest {
namespace {

// A port that was free a moment ago: bound to port 0, read back, released.
int freePort(int type) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(SimStartup, ServesOnTheGivenLoopbackPortsWithOneLinePerListenerAndStopsOnSigterm) {
  const int https = freePort(SOCK_STREAM);
  const int control = freePort(SOCK_STREAM);
  const int dtls = freePort(SOCK_DGRAM);
  ChildProcess sim;
  ASSERT_TRUE(sim.start({corvane::test::bridge_sim_binary(), "--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--https",
                         "127.0.0.1:" + std::to_string(https), "--control", "127.0.0.1:" + std::to_string(control),
                         "--dtls", "127.0.0.1:" + std::to_string(dtls)}));
  ASSERT_TRUE(sim.wait_for_output("ready\n", std::chrono::seconds(15))) << sim.output();
  EXPECT_EQ(sim.output(), "https listening on 127.0.0.1:" + std::to_string(https) +
                              "\ndtls listening on 127.0.0.1:" + std::to_string(dtls) +
                              "\ncontrol listening on 127.0.0.1:" + std::to_string(control) + "\nready\n");

  const auto answer = runCurl({"-k", "https://127.0.0.1:" + std::to_string(https) + "/api/nouser/config"});
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("\"bridgeid\":\"A1B2C3FFFE123456\""), std::string::npos);

  EXPECT_EQ(sim.stop(SIGTERM, std::chrono::seconds(10)), 0);
  EXPECT_NE(runCurl({"-k", "https://127.0.0.1:" + std::to_string(https) + "/api/nouser/config"}).curlExit, 0);
}

TEST(SimStartup, StopsCleanlyWithAnOpenEventStream) {
  SimUnderTest sim("one-area.json");
  ASSERT_TRUE(sim.started());
  std::vector<std::string> args = {"curl", "-sN"};
  for (const auto& a : sim.curlTlsArgs()) args.push_back(a);
  args.insert(args.end(), {"-H", std::string("qir-application-key: ") + kUser, sim.httpsBase() + "/eventstream/vorn/v2"});
  ChildProcess stream;
  ASSERT_TRUE(stream.start(args));
  ASSERT_TRUE(stream.wait_for_output(": hi", std::chrono::seconds(10)));
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_EQ(stream.finish(std::chrono::seconds(10)), 0);
}

TEST(SimStartup, RefusesAddressesBeyondLoopbackAndUnknownOptions) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--https", "0.0.0.0:0"},
                                               std::vector<std::string>{"--control", "192.168.1.2:8080"},
                                               std::vector<std::string>{"--dtls", "[::]:2100"},
                                               std::vector<std::string>{"--bogus", "1"},
                                               std::vector<std::string>{"--https"}}) {
    std::vector<std::string> argv = {corvane::test::bridge_sim_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto run = ChildProcess::run(argv);
    EXPECT_EQ(run.exit_code, 2) << args.front() << ": " << run.output;
    EXPECT_EQ(run.output.find("listening"), std::string::npos);
  }
}

TEST(SimStartup, RefusesABrokenFixture) {
  const corvane::test::ScratchFolder folder;
  const std::string path = folder / "broken-fixture.json";
  corvane::test::ScratchFolder::write(path, R"({"lights":[{"id":"1"}],"zones":[{"id":"1","lights":["9"]}]})");
  const auto run = ChildProcess::run({corvane::test::bridge_sim_binary(), "--fixture", path, "--https", "127.0.0.1:0"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("unknown light 9"), std::string::npos) << run.output;
}

TEST(SimStartup, HelpDocumentsEveryOption) {
  const auto run = ChildProcess::run({corvane::test::bridge_sim_binary(), "--help"});
  EXPECT_EQ(run.exit_code, 0);
  for (const char* option : {"--https", "--control", "--dtls", "--udp", "--fixture", "--page-size", "--link-pressed",
                             "--link-window", "--pki", "--cert", "--key", "--help", "SIGTERM"}) {
    EXPECT_NE(run.output.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace simtest

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "SimUnderTest.h"
#include "common/files/ScratchFolder.h"
#include "common/wait/Eventually.h"

namespace simtest {
namespace {

const char* kApplicationId = "5e1e7a4c-7d3b-4f0e-9a55-0a1b2c3d4e5f";

struct Colour {
  int id;
  uint16_t r, g, b;
};

void appendWord(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xff));
}

std::string message(int version, int sequence, const std::string& area, const std::vector<Colour>& colours) {
  std::string out = "QirStream";
  for (int byte : {version, 0, sequence, 0, 0, 0, 0}) out.push_back(static_cast<char>(byte));
  out += area;
  for (const auto& c : colours) {
    if (version == 1) {
      out.push_back(c.id >= 100 ? 1 : 0);
      appendWord(out, static_cast<uint16_t>(c.id >= 100 ? c.id - 100 : c.id));
    } else {
      out.push_back(static_cast<char>(c.id));
    }
    appendWord(out, c.r);
    appendWord(out, c.g);
    appendWord(out, c.b);
  }
  return out;
}

class SimEntertainmentStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.started()) << sim.startupOutput();
    const auto state = sim.control("GET", "/control/state").json();
    ASSERT_TRUE(state.IsObject());
    areaId = state["areas"][0]["v2id"].GetString();
  }

  bool waitForFrames(size_t count) {
    // Polls another process's log.
    return corvane::test::Eventually(
        [&] {
          const auto frames = sim.control("GET", "/control/frames").json();
          return frames.IsArray() && frames.Size() >= count;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(25));
  }

  std::vector<std::string> sClient(const std::string& identity, const std::string& key) const {
    return {"openssl", "s_client", "-dtls1_2", "-connect", "127.0.0.1:" + std::to_string(sim.port("dtls")),
            "-psk_identity", identity, "-psk", key, "-cipher", "PSK-AES128-GCM-SHA256", "-nocommands"};
  }

  corvane::test::ScratchFolder scratch;
  SimUnderTest sim{"one-area.json", {"--udp", "127.0.0.1:0", "--frame-trace", scratch / "frames.trace"}};
  std::string areaId;
};

TEST_F(SimEntertainmentStream, DtlsPskSessionMessagesReachTheFrameLog) {
  const auto start = sim.https("PUT", "/vorn/v2/resource/entertainment_configuration/" + areaId, "{\"action\":\"start\"}",
                               {std::string("qir-application-key: ") + kUser});
  ASSERT_EQ(start.status, 200);
  ASSERT_EQ(start.body.find("http_error"), std::string::npos) << start.body;

  ChildProcess client;
  ASSERT_TRUE(client.start(sClient(kApplicationId, kClientKey)));
  ASSERT_TRUE(client.wait_for_output("Cipher is PSK-AES128-GCM-SHA256", std::chrono::seconds(10))) << client.output();
  ASSERT_TRUE(client.write(message(2, 7, areaId, {{0, 0xffff, 0, 0x8000}, {2, 1, 2, 3}})));
  ASSERT_TRUE(waitForFrames(1));
  ASSERT_TRUE(client.write(message(2, 8, areaId, {{1, 0, 0xffff, 0}})));
  ASSERT_TRUE(waitForFrames(2));
  client.stop(SIGTERM, std::chrono::seconds(5));

  const auto frames = sim.control("GET", "/control/frames").json();
  const auto& first = frames[0];
  EXPECT_STREQ(first["transport"].GetString(), "dtls");
  EXPECT_STREQ(first["identity"].GetString(), kApplicationId);
  EXPECT_TRUE(first["valid"].GetBool());
  EXPECT_TRUE(first["accepted"].GetBool());
  EXPECT_EQ(first["version"].GetInt(), 2);
  EXPECT_EQ(first["sequence"].GetInt(), 7);
  EXPECT_EQ(first["area"].GetString(), areaId);
  ASSERT_EQ(first["channels"].Size(), 2u);
  EXPECT_EQ(first["channels"][0]["r"].GetUint(), 0xffffu);
  EXPECT_EQ(first["channels"][0]["b"].GetUint(), 0x8000u);
  EXPECT_EQ(first["channels"][1]["id"].GetInt(), 2);
  EXPECT_EQ(frames[1]["sequence"].GetInt(), 8);
  EXPECT_EQ(sim.control("GET", "/control/frames?last=1").json().Size(), 1u);
}

TEST_F(SimEntertainmentStream, FramesForAnAreaThatIsNotStartedAreLoggedButNotAccepted) {
  ChildProcess client;
  ASSERT_TRUE(client.start(sClient(kUser, kClientKey)));
  ASSERT_TRUE(client.wait_for_output("Cipher is", std::chrono::seconds(10))) << client.output();
  ASSERT_TRUE(client.write(message(2, 1, areaId, {{0, 1, 1, 1}})));
  ASSERT_TRUE(waitForFrames(1));
  const auto frames = sim.control("GET", "/control/frames").json();
  EXPECT_TRUE(frames[0]["valid"].GetBool());
  EXPECT_FALSE(frames[0]["accepted"].GetBool());
}

TEST_F(SimEntertainmentStream, AnUnknownIdentityIsRefusedAndAWrongKeyNeverGetsASession) {
  const auto stranger = ChildProcess::run(sClient("stranger", kClientKey), "", std::chrono::seconds(15));
  EXPECT_NE(stranger.exit_code, 0);
  EXPECT_NE(stranger.output.find("unknown psk identity"), std::string::npos) << stranger.output;

  // Records that fail to decrypt are dropped in DTLS, so a wrong key leaves the handshake
  // unfinished: the client never sends its message, while a good client that comes later does.
  ChildProcess wrongKey;
  ASSERT_TRUE(wrongKey.start(sClient(kApplicationId, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF")));
  ASSERT_TRUE(wrongKey.write(message(2, 1, areaId, {{0, 1, 1, 1}})));
  ChildProcess good;
  ASSERT_TRUE(good.start(sClient(kApplicationId, kClientKey)));
  ASSERT_TRUE(good.wait_for_output("Cipher is", std::chrono::seconds(10))) << good.output();
  ASSERT_TRUE(good.write(message(2, 2, areaId, {{0, 2, 2, 2}})));
  ASSERT_TRUE(waitForFrames(1));
  EXPECT_EQ(wrongKey.output().find("Cipher is"), std::string::npos) << wrongKey.output();
  const auto frames = sim.control("GET", "/control/frames").json();
  ASSERT_EQ(frames.Size(), 1u);
  EXPECT_EQ(frames[0]["sequence"].GetInt(), 2);
}

TEST_F(SimEntertainmentStream, PlainUdpMessagesOfBothVersionsAreDecoded) {
  ASSERT_EQ(sim.control("POST", "/control/entertainment/200", std::string("{\"owner\":\"") + kUser + "\"}").status, 200);
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(sim.port("udp")));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timespec before{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  for (const std::string& bytes : {message(1, 3, "", {{1, 10, 20, 30}, {105, 40, 50, 60}}), std::string("garbage"),
                                   message(2, 4, areaId, {{5, 7, 8, 9}})}) {
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  ::close(fd);
  ASSERT_TRUE(waitForFrames(3));
  const auto frames = sim.control("GET", "/control/frames").json();
  EXPECT_EQ(frames[0]["version"].GetInt(), 1);
  EXPECT_EQ(frames[0]["channels"][1]["id"].GetInt(), 105);
  EXPECT_EQ(frames[0]["channels"][1]["type"].GetInt(), 1);
  EXPECT_EQ(frames[0]["channels"][1]["b"].GetUint(), 60u);
  EXPECT_FALSE(frames[1]["valid"].GetBool());
  EXPECT_TRUE(frames[2]["accepted"].GetBool());
  EXPECT_EQ(frames[2]["channels"][0]["id"].GetInt(), 5);

  // Every message is time-stamped on the monotonic clock as it is read, and traced as it comes.
  timespec after{};
  clock_gettime(CLOCK_MONOTONIC, &after);
  const int64_t beforeUs = before.tv_sec * 1000000LL + before.tv_nsec / 1000;
  const int64_t afterUs = after.tv_sec * 1000000LL + after.tv_nsec / 1000;
  EXPECT_GE(frames[2]["received_us"].GetInt64(), frames[0]["received_us"].GetInt64());
  EXPECT_GE(frames[0]["received_us"].GetInt64(), beforeUs);
  EXPECT_LE(frames[2]["received_us"].GetInt64(), afterUs);
  std::istringstream trace(corvane::test::ScratchFolder::read(scratch / "frames.trace"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(trace, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  const auto start = [&](rapidjson::SizeType i) {
    return std::to_string(i) + " " + std::to_string(frames[i]["received_us"].GetInt64()) +
           (frames[i]["accepted"].GetBool() ? " 1" : " 0");
  };
  EXPECT_EQ(lines[0], start(0) + " 1 10 20 30 105 40 50 60");
  EXPECT_EQ(lines[1], start(1));
  EXPECT_EQ(lines[2], start(2) + " 5 7 8 9");
}

}  // namespace
}  // namespace simtest

#include <gtest/gtest.h>

#include <thread>

#include "SimUnderTest.h"

namespace simtest {
namespace {

class SimEventStream : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.started()) << sim.startupOutput(); }

  // Opens the event stream with curl and waits until the bridge counts it as a listener.
  void open(ChildProcess& stream, const std::string& key = kUser) {
    std::vector<std::string> args = {"curl", "-sN", "--max-time", "30"};
    for (const auto& a : sim.curlTlsArgs()) args.push_back(a);
    args.insert(args.end(), {"-H", "Accept: text/event-stream", "-H", "qir-application-key: " + key,
                             sim.httpsBase() + "/eventstream/vorn/v2"});
    ASSERT_TRUE(stream.start(args));
    ASSERT_TRUE(stream.wait_for_output(": hi\n\n", std::chrono::seconds(10))) << stream.output();
  }

  SimUnderTest sim{"one-area.json"};
};

TEST_F(SimEventStream, AnEventPushedThroughTheControlApiArrivesFramed) {
  ChildProcess stream;
  open(stream);
  const std::string event = R"({"type":"update","data":[{"id":"abc","type":"light","on":{"on":false}}]})";
  ASSERT_EQ(sim.control("POST", "/control/events", event).status, 200);
  ASSERT_TRUE(stream.wait_for_output("\n\n", std::chrono::seconds(10)));
  ASSERT_TRUE(stream.wait_for_output("data: [" + event + "]\n\n", std::chrono::seconds(10))) << stream.output();
  const std::string& text = stream.output();
  const size_t id = text.find("id: ");
  ASSERT_NE(id, std::string::npos);
  EXPECT_LT(id, text.find("data: "));
}

TEST_F(SimEventStream, ChangesThroughRestAndTheControlApiSendUpdates) {
  ChildProcess stream;
  open(stream);
  sim.https("PUT", std::string("/api/") + kUser + "/lights/2/state", "{\"on\":false}");
  EXPECT_TRUE(stream.wait_for_output("\"on\":{\"on\":false}", std::chrono::seconds(10))) << stream.output();
  ASSERT_EQ(sim.control("POST", "/control/lights/1", "{\"name\":\"Renamed id: lamp\"}").status, 200);
  EXPECT_TRUE(stream.wait_for_output("Renamed id: lamp", std::chrono::seconds(10))) << stream.output();
  ASSERT_EQ(sim.control("POST", "/control/entertainment/200", std::string("{\"owner\":\"") + kUser + "\"}").status, 200);
  EXPECT_TRUE(stream.wait_for_output("\"status\":\"active\"", std::chrono::seconds(10))) << stream.output();
}

TEST_F(SimEventStream, AnEventSplitOverTwoChunksArrivesWhole) {
  ChildProcess stream;
  open(stream);
  const std::string event = R"({"type":"update","data":[{"id":"x","type":"zone"}]})";
  ASSERT_EQ(sim.control("POST", "/control/events?split=12&gap_ms=300", event).status, 200);
  EXPECT_TRUE(stream.wait_for_output("data: [" + event + "]\n\n", std::chrono::seconds(10))) << stream.output();
}

TEST_F(SimEventStream, CloseEndsTheStreamNormallyAndResetAbortsIt) {
  ChildProcess closed;
  open(closed);
  ASSERT_EQ(sim.control("POST", "/control/eventstream/close", "").status, 200);
  EXPECT_EQ(closed.finish(std::chrono::seconds(10)), 0);

  ChildProcess reset;
  open(reset);
  ASSERT_EQ(sim.control("POST", "/control/eventstream/reset", "").status, 200);
  const int code = reset.finish(std::chrono::seconds(10));
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1);
}

TEST_F(SimEventStream, UnknownKeysAndInjectedStatusesAreRefused) {
  EXPECT_EQ(sim.https("GET", "/eventstream/vorn/v2", "", {"qir-application-key: nobody"}).status, 403);
  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/eventstream/vorn/v2","status":429,"count":1})").status, 200);
  EXPECT_EQ(sim.https("GET", "/eventstream/vorn/v2", "", {std::string("qir-application-key: ") + kUser}).status, 429);
}

TEST_F(SimEventStream, FirstBytesCanBeHeldBack) {
  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/eventstream/vorn/v2","first_bytes_ms":-1})").status, 200);
  // The stream opens (headers arrive) but stays silent until curl gives up.
  const auto silent = sim.https("GET", "/eventstream/vorn/v2", "", {std::string("qir-application-key: ") + kUser},
                                {"-N", "--max-time", "1"});
  EXPECT_EQ(silent.curlExit, 28);
  EXPECT_EQ(silent.body, "");
}

}  // namespace
}  // namespace simtest

#include <gtest/gtest.h>

#include <chrono>

#include "SimUnderTest.h"

#include <chrono>
#include <future>

namespace simtest {
namespace {

class SimControl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.started()) << sim.startupOutput(); }

  // The subject line and exit code of a TLS handshake with the bridge, seen by openssl.
  CommandResult handshake() const {
    return ChildProcess::run({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(sim.port("https")),
                       "-servername", kBridgeCn, "-CAfile", corvane::test::bridge_sim_pki(kBridgeCn) + "/roots.pem",
                       "-verify_hostname", kBridgeCn, "-verify_return_error", "-showcerts"});
  }

  SimUnderTest sim{"one-area.json"};
};

TEST_F(SimControl, CertificateSwitchesChangeWhatClientsSee) {
  struct Case {
    const char* name;
    std::string subjectCn;
    bool verifies;
  };
  // openssl matches host names without regard to case; the upper-case leaf is for clients that
  // compare the common name exactly.
  const std::string upper = "A1B2C3FFFE123456";
  std::string goodCertificate;
  for (const Case& c : {Case{"good", kBridgeCn, true}, Case{"second", kBridgeCn, true}, Case{"r521", kBridgeCn, true},
                        Case{"upper", upper, true}, Case{"wrongcn", "wrong-bridge-id", false},
                        Case{"selfsigned", kBridgeCn, false}, Case{"expired", kBridgeCn, false}}) {
    ASSERT_EQ(sim.control("POST", "/control/certificate", std::string("{\"name\":\"") + c.name + "\"}").status, 200) << c.name;
    const auto current = sim.control("GET", "/control/certificate").json();
    EXPECT_STREQ(current["name"].GetString(), c.name);
    const std::string pem = current["pem"].GetString();
    if (std::string(c.name) == "good") goodCertificate = pem;
    if (std::string(c.name) == "second") {
      EXPECT_NE(pem, goodCertificate);
    }

    const auto run = handshake();
    EXPECT_NE(run.output.find("CN = " + c.subjectCn + "\n"), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(pem.substr(30, 40)), std::string::npos) << c.name;
    EXPECT_EQ(run.exit_code == 0, c.verifies) << c.name << "\n" << run.output;
  }
  EXPECT_EQ(sim.control("POST", "/control/certificate", "{\"name\":\"nonsense\"}").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/certificate", "{\"cert\":\"/nonexistent\",\"key\":\"/nonexistent\"}").status, 400);
  ASSERT_EQ(sim.control("POST", "/control/certificate", "{\"name\":\"default\"}").status, 200);
  EXPECT_EQ(handshake().exit_code, 0);
}

TEST_F(SimControl, FaultsApplyPerPathAndCount) {
  ASSERT_EQ(sim.control("POST", "/control/faults",
                        R"({"path":"/auth/v1","status":429,"body":"{\"slow\":1}","headers":{"Retry-After":"1"},"count":1})")
                .status,
            200);
  const auto limited = sim.https("GET", "/auth/v1", "", {std::string("qir-application-key: ") + kUser});
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.body, "{\"slow\":1}");
  EXPECT_EQ(limited.header("Retry-After"), "1");
  EXPECT_EQ(sim.https("GET", "/auth/v1", "", {std::string("qir-application-key: ") + kUser}).status, 200);

  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/api/nouser/*","action":"empty"})").status, 200);
  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/api/config/","method":"GET","action":"reset"})").status, 200);
  EXPECT_EQ(sim.https("GET", "/api/nouser/config").curlExit, 52);  // empty reply
  const int resetExit = sim.https("GET", "/api/config/").curlExit;
  EXPECT_TRUE(resetExit == 56 || resetExit == 35) << resetExit;  // connection reset
  EXPECT_EQ(sim.https("POST", "/api/config/", "{}").status, 200);  // another method: no fault
  const auto listed = sim.control("GET", "/control/faults").json();
  EXPECT_EQ(listed.Size(), 2u);

  ASSERT_EQ(sim.control("DELETE", "/control/faults").status, 200);
  EXPECT_EQ(sim.https("GET", "/api/nouser/config").status, 200);
  EXPECT_EQ(sim.control("POST", "/control/faults", R"({"action":"explode"})").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/faults", "not json").status, 400);
}

// "hang" never answers the requests it caught; "hold" answers them as usual once it is removed (a
// bridge that was booting), and is refused with a count, whose last request would remove it.
TEST_F(SimControl, AHoldAnswersItsRequestsOnceRemovedAndAHangNever) {
  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/api/*","action":"hold","count":2})").status, 400);
  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/api/config/","action":"hold"})").status, 200);
  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/api/nouser/*","action":"hang"})").status, 200);
  const auto since = std::chrono::steady_clock::now();
  auto held = std::async(std::launch::async, [&] { return sim.https("GET", "/api/config/"); });
  auto hung = std::async(std::launch::async, [&] { return sim.https("GET", "/api/nouser/config", "", {}, {"--max-time", "6"}); });
  EXPECT_EQ(held.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
  ASSERT_EQ(sim.control("DELETE", "/control/faults").status, 200);
  const auto answer = held.get();
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.json().HasMember("bridgeid")) << answer.body;
  EXPECT_EQ(hung.get().curlExit, 28);  // still unanswered when curl gave up
  EXPECT_GE(std::chrono::steady_clock::now() - since, std::chrono::seconds(6));
}

// A fault with a member the simulator does not read, or one of the wrong type, would act otherwise
// than its sender meant (a "remaining":1 fault hits every request): it is refused and not added.
TEST_F(SimControl, AFaultWithAMemberItDoesNotReadIsRefused) {
  struct Case {
    const char* fault;
    const char* named;  // in the error
  };
  const Case cases[] = {
      {R"({"path":"/auth/v1","status":503,"remaining":1})", "unknown member \"remaining\""},
      {R"({"path":"/auth/v1","status":503,"Count":1})", "unknown member \"Count\""},
      {R"({"path":"/auth/v1","status":"503"})", "\"status\" has the wrong type"},
      {R"({"path":"/auth/v1","status":503,"count":"1"})", "\"count\" has the wrong type"},
      {R"({"path":"/auth/v1","headers":["Retry-After: 1"]})", "\"headers\" has the wrong type"},
  };
  for (const auto& c : cases) {
    const auto refused = sim.control("POST", "/control/faults", c.fault);
    EXPECT_EQ(refused.status, 400) << c.fault;
    const auto answer = refused.json();
    ASSERT_TRUE(answer.IsObject() && answer.HasMember("error")) << refused.body;
    EXPECT_EQ(std::string(answer["error"].GetString()), c.named) << c.fault;
  }
  EXPECT_EQ(sim.control("GET", "/control/faults").json().Size(), 0u);
  EXPECT_EQ(sim.https("GET", "/auth/v1", "", {std::string("qir-application-key: ") + kUser}).status, 200);
}

TEST_F(SimControl, AnEndlessBodyGoesOnAsLongAsTheClientReads) {
  ASSERT_EQ(sim.control("POST", "/control/faults", R"({"path":"/api/config/","action":"endless"})").status, 200);
  // A megabyte a second for two seconds: the body is still going when the client gives up.
  const auto endless = sim.https("GET", "/api/config/", "", {}, {"--limit-rate", "1M", "--max-time", "2"});
  EXPECT_EQ(endless.curlExit, 28);  // timed out
  EXPECT_EQ(endless.body.rfind("{\"name\":\"xxxx", 0), 0u) << endless.body.substr(0, 64);
  EXPECT_GT(endless.body.size(), 512u * 1024);
  EXPECT_EQ(sim.https("GET", "/api/nouser/config").status, 200);  // another path: no fault
}

TEST_F(SimControl, ATrickledAnswerIsTheNormalOneAtTheRateAsked) {
  const auto normal = sim.https("GET", "/api/config/");
  ASSERT_EQ(normal.status, 200);
  ASSERT_GT(normal.body.size(), 200u);
  // The body in about two seconds.
  const std::string rate = std::to_string(normal.body.size() / 2);
  ASSERT_EQ(sim.control("POST", "/control/faults",
                        R"({"path":"/api/config/","action":"trickle","bytes_per_s":)" + rate + "}").status,
            200);
  const auto started = std::chrono::steady_clock::now();
  const auto trickled = sim.https("GET", "/api/config/");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(trickled.status, 200);
  EXPECT_EQ(trickled.body, normal.body);
  EXPECT_GT(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::seconds(6));
  // A trickle without its rate, or a rate without a trickle, is refused.
  EXPECT_EQ(sim.control("POST", "/control/faults", R"({"path":"/auth/v1","action":"trickle"})").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/faults", R"({"path":"/auth/v1","bytes_per_s":10})").status, 400);
}

TEST_F(SimControl, ResetRestoresTheFixture) {
  ASSERT_EQ(sim.control("POST", "/control/linkbutton", "").status, 200);
  ASSERT_EQ(sim.https("POST", "/api/", "{\"devicetype\":\"a#b\"}").json()[0].HasMember("success"), true);
  ASSERT_EQ(sim.control("POST", "/control/lights/1", "{\"on\":false}").status, 200);
  ASSERT_EQ(sim.control("POST", "/control/certificate", "{\"name\":\"wrongcn\"}").status, 200);

  ASSERT_EQ(sim.control("POST", "/control/reset", "").status, 200);
  const auto state = sim.control("GET", "/control/state").json();
  EXPECT_FALSE(state["linkbutton"].GetBool());
  EXPECT_EQ(state["applications"].Size(), 1u);
  EXPECT_TRUE(state["lights"][0]["on"].GetBool());
  EXPECT_STREQ(state["certificate"].GetString(), "good");
  EXPECT_EQ(sim.control("GET", "/control/requests").json().Size(), 0u);
}

TEST_F(SimControl, APostWithoutALengthIsAnsweredAtOnce) {
  // curl -X POST without data sends neither a body nor its length.
  const auto result = ChildProcess::run({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "5",
                                         "-X", "POST",
                                         "http://127.0.0.1:" + std::to_string(sim.port("control")) + "/control/linkbutton"});
  EXPECT_EQ(result.exit_code, 0) << "no answer within 5 s";
  EXPECT_EQ(result.output, "411");
  EXPECT_FALSE(sim.control("GET", "/control/state").json()["linkbutton"].GetBool());
}

TEST_F(SimControl, BadControlRequestsAreRefused) {
  EXPECT_EQ(sim.control("POST", "/control/lights/99", "{\"on\":false}").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/lights/1", "[").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/entertainment/200", "{\"owner\":\"nobody\"}").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/events", "{oops").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/settings", "{\"pageSize\":-1}").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/linkbutton", "{\"seconds\":0}").status, 400);
  EXPECT_EQ(sim.control("GET", "/control/nothing").status, 404);
}

// A deeply nested body is refused like any other bad body; the simulator lives on.
TEST_F(SimControl, DeepNestingIsRefusedAndTheSimulatorLivesOn) {
  const std::string deep(1000000, '[');
  EXPECT_EQ(sim.control("POST", "/control/lights/1", deep).status, 400);
  EXPECT_EQ(sim.control("POST", "/control/events", std::string(600, '[') + std::string(600, ']')).status, 400);
  // Brackets inside strings are text, not nesting.
  EXPECT_EQ(sim.control("POST", "/control/lights/1", "{\"name\":\"" + std::string(1000, '[') + "\",\"on\":false}").status,
            200);
  EXPECT_EQ(sim.control("GET", "/control/state").status, 200);
}

}  // namespace
}  // namespace simtest

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "SimUnderTest.h"

namespace simtest {
namespace {

const std::string kKeyHeader = std::string("qir-application-key: ") + kUser;
const std::string kPairBody = "{\"devicetype\": \"corvane#tests\", \"generateclientkey\": true\n}";

std::string firstErrorType(const rapidjson::Document& d) {
  if (!d.IsArray() || d.Empty() || !d[0].IsObject() || !d[0].HasMember("error")) return "none";
  return std::to_string(d[0]["error"]["type"].GetInt());
}

class SimRest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.started()) << sim.startupOutput(); }
  SimUnderTest sim{"one-area.json", {"--page-size", "2"}};
};

TEST_F(SimRest, PairingNeedsTheLinkButtonThenGrantsAUsernameAndClientKey) {
  EXPECT_EQ(firstErrorType(sim.https("POST", "/api/", kPairBody).json()), "101");

  ASSERT_EQ(sim.control("POST", "/control/linkbutton").status, 200);
  const auto granted = sim.https("POST", "/api/", kPairBody).json();
  ASSERT_TRUE(granted.IsArray() && granted[0].HasMember("success")) << sim.https("GET", "/").body;
  const std::string username = granted[0]["success"]["username"].GetString();
  const std::string clientKey = granted[0]["success"]["clientkey"].GetString();
  EXPECT_GE(username.size(), 20u);
  EXPECT_TRUE(std::regex_match(clientKey, std::regex("[0-9A-F]{32}"))) << clientKey;

  // The new key works on both API versions, under the name it registered with.
  const auto whitelist = sim.https("GET", "/api/" + username + "/config").json();
  ASSERT_TRUE(whitelist.IsObject() && whitelist.HasMember("whitelist"));
  EXPECT_STREQ(whitelist["whitelist"][username.c_str()]["name"].GetString(), "corvane#tests");
  EXPECT_EQ(sim.https("GET", "/auth/v1", "", {"qir-application-key: " + username}).status, 200);

  ASSERT_EQ(sim.control("DELETE", "/control/linkbutton").status, 200);
  EXPECT_EQ(firstErrorType(sim.https("POST", "/api/", kPairBody).json()), "101");
}

TEST_F(SimRest, PairingRejectsBadBodies) {
  ASSERT_EQ(sim.control("POST", "/control/linkbutton").status, 200);
  EXPECT_EQ(firstErrorType(sim.https("POST", "/api/", "{not json").json()), "2");
  EXPECT_EQ(firstErrorType(sim.https("POST", "/api/", "{\"name\":\"x\"}").json()), "5");
  EXPECT_EQ(firstErrorType(sim.https("POST", "/api/", "{\"devicetype\":42}").json()), "7");
  EXPECT_EQ(firstErrorType(sim.https("POST", "/api/", "[1]").json()), "5");
}

TEST(SimRestGeneration1, PairingWithAClientKeyOnAnOldApiIsError6) {
  SimUnderTest sim("generation1.json", {"--link-pressed"}, "021234fffe0a1b2c");
  ASSERT_TRUE(sim.started());
  EXPECT_EQ(firstErrorType(sim.https("POST", "/api/", kPairBody).json()), "6");
  const auto plain = sim.https("POST", "/api/", "{\"devicetype\": \"corvane#tests\"}").json();
  ASSERT_TRUE(plain.IsArray() && plain[0].HasMember("success"));
  EXPECT_TRUE(plain[0]["success"].HasMember("username"));
  EXPECT_FALSE(plain[0]["success"].HasMember("clientkey"));
  // A bridge without the version 2 API answers its paths with 404.
  EXPECT_EQ(sim.https("GET", "/auth/v1", "", {"qir-application-key: olduser0123456789abcdefghijklmnopqrstuv"}).status, 404);
  EXPECT_EQ(sim.https("GET", "/eventstream/vorn/v2").status, 404);
}

TEST_F(SimRest, Version1ConfigurationAndDatastore) {
  for (const char* path : {"/api/nouser/config", "/api/config/", "/api/config"}) {
    const auto d = sim.https("GET", path).json();
    ASSERT_TRUE(d.IsObject()) << path;
    EXPECT_STREQ(d["bridgeid"].GetString(), "A1B2C3FFFE123456") << path;
    EXPECT_STREQ(d["modelid"].GetString(), "KWZ002");
    EXPECT_TRUE(d["factorynew"].IsBool());
    EXPECT_FALSE(d.HasMember("whitelist")) << path;
  }
  const auto all = sim.https("GET", std::string("/api/") + kUser + "/").json();
  ASSERT_TRUE(all.IsObject());
  EXPECT_TRUE(all["config"].HasMember("whitelist"));
  const auto& area = all["groups"]["200"];
  EXPECT_STREQ(area["type"].GetString(), "Entertainment");
  EXPECT_EQ(area["locations"]["1"].Size(), 3u);
  EXPECT_FALSE(area["stream"]["active"].GetBool());
  EXPECT_TRUE(all["lights"]["2"]["state"]["reachable"].GetBool());
  EXPECT_EQ(all["lights"]["1"]["state"]["xy"].Size(), 2u);
  EXPECT_TRUE(all["scenes"].HasMember("Sc3neRelax00001"));
  EXPECT_TRUE(all["capabilities"]["streaming"].HasMember("available"));

  for (const char* path : {"/api/wrongkey/", "/api/wrongkey/lights", "/api/wrongkey/groups/200"}) {
    EXPECT_EQ(firstErrorType(sim.https("GET", path).json()), "1") << path;
  }
  EXPECT_EQ(firstErrorType(sim.https("GET", std::string("/api/") + kUser + "/lights/99").json()), "3");
}

TEST_F(SimRest, Version1GroupActionChangesTheLights) {
  const auto answer = sim.https("PUT", std::string("/api/") + kUser + "/groups/1/action",
                                "{\"on\":true,\"bri\":127,\"xy\":[0.5018,0.4152]}").json();
  ASSERT_TRUE(answer.IsArray());
  EXPECT_EQ(answer.Size(), 3u);
  const auto light = sim.https("GET", std::string("/api/") + kUser + "/lights/3").json();
  EXPECT_TRUE(light["state"]["on"].GetBool());
  EXPECT_EQ(light["state"]["bri"].GetInt(), 127);
  EXPECT_DOUBLE_EQ(light["state"]["xy"][0].GetDouble(), 0.5018);

  sim.https("PUT", std::string("/api/") + kUser + "/groups/1/action", "{\"scene\":\"Sc3neRelax00001\"}");
  EXPECT_FALSE(sim.https("GET", std::string("/api/") + kUser + "/lights/3").json()["state"]["on"].GetBool());
  EXPECT_EQ(firstErrorType(sim.https("PUT", std::string("/api/") + kUser + "/groups/1/action", "{\"bri\":900}").json()),
            "7");
}

TEST_F(SimRest, AuthAnswersTheApplicationIdForKnownKeysOnly) {
  const auto known = sim.https("GET", "/auth/v1", "", {kKeyHeader});
  EXPECT_EQ(known.status, 200);
  EXPECT_EQ(known.header("qir-application-id"), "5e1e7a4c-7d3b-4f0e-9a55-0a1b2c3d4e5f");
  EXPECT_EQ(sim.https("GET", "/auth/v1", "", {"qir-application-key: nobody"}).status, 403);
  EXPECT_EQ(sim.https("GET", "/auth/v1").status, 403);
}

// Follows the cursors of one resource type; returns the ids in order.
std::vector<std::string> readAllPages(const SimUnderTest& sim, const std::string& type, int& pages) {
  std::vector<std::string> ids;
  std::string cursor;
  pages = 0;
  do {
    const auto answer = sim.https("GET", "/vorn/v2/resource/" + type + (cursor.empty() ? "" : "?cursor=" + cursor), "",
                                  {kKeyHeader});
    EXPECT_EQ(answer.status, 200) << answer.body;
    const auto d = answer.json();
    if (!d.IsObject() || !d.HasMember("data") || ++pages > 20) break;
    for (const auto& item : d["data"].GetArray()) {
      EXPECT_STREQ(item["type"].GetString(), type.c_str());
      ids.push_back(item["id"].GetString());
    }
    cursor = d.HasMember("cursor") ? d["cursor"].GetString() : "";
  } while (!cursor.empty());
  return ids;
}

TEST_F(SimRest, Version2ResourcesArePagedByCursor) {
  struct Case {
    const char* type;
    size_t count;
  };
  for (const Case& c : {Case{"light", 3}, Case{"device", 4}, Case{"zone", 1}, Case{"entertainment_configuration", 1},
                        Case{"scene", 1}, Case{"bridge", 1}, Case{"entertainment", 4}, Case{"zigbee_connectivity", 4}}) {
    int pages = 0;
    const auto ids = readAllPages(sim, c.type, pages);
    EXPECT_EQ(ids.size(), c.count) << c.type;
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << c.type;
    EXPECT_EQ(pages, static_cast<int>((c.count + 1) / 2)) << c.type;
  }
  EXPECT_EQ(sim.https("GET", "/vorn/v2/resource/light?cursor=p9", "", {kKeyHeader}).status, 400);
  EXPECT_EQ(sim.https("GET", "/vorn/v2/resource/light?cursor=bogus", "", {kKeyHeader}).status, 400);
  EXPECT_EQ(sim.https("GET", "/vorn/v2/resource/light").status, 403);
  EXPECT_EQ(sim.https("GET", "/vorn/v2/resource/unicorn", "", {kKeyHeader}).status, 404);

  ASSERT_EQ(sim.control("POST", "/control/settings", "{\"pageSize\":0}").status, 200);
  int pages = 0;
  EXPECT_EQ(readAllPages(sim, "light", pages).size(), 3u);
  EXPECT_EQ(pages, 1);
}

TEST_F(SimRest, Version2ResourcesCarryWhatClientsRead) {
  const auto bridge = sim.https("GET", "/vorn/v2/resource/bridge", "", {kKeyHeader}).json();
  EXPECT_STREQ(bridge["data"][0]["bridge_id"].GetString(), kBridgeCn);
  const auto areas = sim.https("GET", "/vorn/v2/resource/entertainment_configuration", "", {kKeyHeader}).json();
  const auto& area = areas["data"][0];
  EXPECT_STREQ(area["status"].GetString(), "inactive");
  EXPECT_STREQ(area["configuration_type"].GetString(), "screen");
  EXPECT_EQ(area["channels"].Size(), 3u);
  EXPECT_EQ(area["locations"]["service_locations"].Size(), 3u);
  const auto light = sim.https("GET", "/vorn/v2/resource/light", "", {kKeyHeader}).json();
  EXPECT_STREQ(light["data"][0]["id_v1"].GetString(), "/lights/1");
  EXPECT_TRUE(light["data"][0]["on"]["on"].IsBool());
  EXPECT_TRUE(light["data"][0]["dimming"]["brightness"].IsNumber());
}

TEST_F(SimRest, Version2LightPutChangesTheLight) {
  const auto lights = sim.https("GET", "/vorn/v2/resource/light", "", {kKeyHeader}).json();
  const std::string id = lights["data"][0]["id"].GetString();
  const auto put = sim.https("PUT", "/vorn/v2/resource/light/" + id,
                             "{\"color\":{\"xy\":{\"x\":0.2,\"y\":0.3}},\"dimming\":{\"brightness\":56.7},\"on\":{\"on\":false}}",
                             {kKeyHeader});
  EXPECT_EQ(put.status, 200);
  const auto after = sim.https("GET", "/vorn/v2/resource/light/" + id, "", {kKeyHeader}).json();
  EXPECT_FALSE(after["data"][0]["on"]["on"].GetBool());
  EXPECT_DOUBLE_EQ(after["data"][0]["dimming"]["brightness"].GetDouble(), 56.7);
  EXPECT_DOUBLE_EQ(after["data"][0]["color"]["xy"]["x"].GetDouble(), 0.2);
  EXPECT_EQ(sim.https("PUT", "/vorn/v2/resource/light/" + id, "{\"dimming\":{\"brightness\":\"x\"}}", {kKeyHeader}).status,
            400);
  EXPECT_EQ(sim.https("PUT", "/vorn/v2/resource/light/" + id, "{oops", {kKeyHeader}).status, 400);
}

TEST_F(SimRest, MalformedRequestsGetBridgeAnswersAndTheBridgeStaysUp) {
  EXPECT_EQ(sim.https("GET", "/no/such/path").status, 404);
  EXPECT_EQ(sim.https("PUT", std::string("/api/") + kUser + "/groups/200", "{\"stream\":").status, 200);
  EXPECT_EQ(firstErrorType(sim.https("PUT", std::string("/api/") + kUser + "/groups/200", "{\"stream\":").json()), "2");
  EXPECT_EQ(firstErrorType(sim.https("DELETE", std::string("/api/") + kUser + "/lights/1").json()), "4");
  const std::string huge(200 * 1024, 'x');
  const auto oversized = sim.https("POST", "/api/", huge);
  EXPECT_EQ(oversized.status, 413);
  EXPECT_EQ(sim.https("GET", "/api/nouser/config").status, 200);
}

TEST_F(SimRest, RequestLogKeepsMethodTargetHeadersAndBody) {
  sim.https("PUT", "/vorn/v2/resource/light/abc?x=1&y=%20", "{\"on\":{\"on\":true}}", {kKeyHeader, "X-Test: yes"});
  const auto log = sim.control("GET", "/control/requests").json();
  ASSERT_TRUE(log.IsArray() && log.Size() >= 1);
  const auto& entry = log[log.Size() - 1];
  EXPECT_STREQ(entry["method"].GetString(), "PUT");
  EXPECT_STREQ(entry["target"].GetString(), "/vorn/v2/resource/light/abc?x=1&y=%20");
  EXPECT_STREQ(entry["body"].GetString(), "{\"on\":{\"on\":true}}");
  bool sawHeader = false;
  for (const auto& h : entry["headers"].GetArray()) {
    if (std::string(h[0].GetString()) == "X-Test" && std::string(h[1].GetString()) == "yes") sawHeader = true;
  }
  EXPECT_TRUE(sawHeader) << sim.control("GET", "/control/requests").body;
  ASSERT_EQ(sim.control("DELETE", "/control/requests").status, 200);
  EXPECT_EQ(sim.control("GET", "/control/requests").json().Size(), 0u);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

class SimStreamActivation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.started()) << sim.startupOutput();
    const auto state = sim.control("GET", "/control/state").json();
    free = state["areas"][0]["v2id"].GetString();
    busy = state["areas"][1]["v2id"].GetString();
  }
  HttpResult putArea(const std::string& id, const std::string& action) {
    return sim.https("PUT", "/vorn/v2/resource/entertainment_configuration/" + id, "{\"action\":\"" + action + "\"}",
                     {kKeyHeader});
  }
  HttpResult putGroupV1(const std::string& id, bool active) {
    return sim.https("PUT", std::string("/api/") + kUser + "/groups/" + id,
                     std::string("{\"stream\":{\"active\":") + (active ? "true" : "false") + "}}");
  }

  SimUnderTest sim{"two-areas-one-busy.json"};
  std::string free;
  std::string busy;
};

TEST_F(SimStreamActivation, AStartWithoutAFreeSessionIsBusyUntilTheOtherAreaStops) {
  const auto refused = putArea(free, "start");
  EXPECT_EQ(refused.status, 200);
  const auto errors = refused.json();
  ASSERT_TRUE(errors.HasMember("errors") && errors["errors"].Size() == 1) << refused.body;
  EXPECT_EQ(errors["errors"][0]["http_error"].GetInt(), 503);
  EXPECT_EQ(firstErrorType(putGroupV1("200", true).json()), "307");

  // Stopping works whichever application owns the area; then the session is free.
  const auto stopped = putArea(busy, "stop");
  EXPECT_EQ(stopped.json()["errors"].Size(), 0u) << stopped.body;
  EXPECT_EQ(putArea(free, "start").json()["errors"].Size(), 0u);
  const auto area = sim.https("GET", "/vorn/v2/resource/entertainment_configuration/" + free, "", {kKeyHeader}).json();
  EXPECT_STREQ(area["data"][0]["status"].GetString(), "active");
  EXPECT_TRUE(area["data"][0].HasMember("active_streamer"));
  // Starting again as the owner is no error; another application is refused.
  EXPECT_EQ(firstErrorType(putGroupV1("200", true).json()), "none");
  EXPECT_EQ(sim.https("PUT", std::string("/api/") + kOtherUser + "/groups/200", "{\"stream\":{\"active\":true}}")
                .json()[0]["error"]["type"].GetInt(),
            307);

  EXPECT_EQ(firstErrorType(putGroupV1("200", false).json()), "none");
  const auto groups = sim.https("GET", std::string("/api/") + kUser + "/groups").json();
  EXPECT_FALSE(groups["200"]["stream"]["active"].GetBool());
}

TEST_F(SimStreamActivation, BadActivationRequests) {
  EXPECT_EQ(putArea(free, "dance").json()["errors"][0]["http_error"].GetInt(), 400);
  EXPECT_EQ(putArea("00000000-0000-0000-0000-000000000000", "start").status, 404);
  EXPECT_EQ(firstErrorType(putGroupV1("77", true).json()), "3");
  EXPECT_EQ(firstErrorType(sim.https("PUT", std::string("/api/") + kUser + "/groups/200", "{\"stream\":{}}").json()), "7");
  EXPECT_EQ(firstErrorType(sim.https("PUT", "/api/wrongkey/groups/200", "{\"stream\":{\"active\":true}}").json()), "1");
}

}  // namespace
}  // namespace simtest

#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "SimUnderTest.h"

namespace simtest {
namespace {

const std::string kApplicationKey = std::string("qir-application-key: ") + kUser;

class SimEventStream : public ::testing::Test {
 protected:
  explicit SimEventStream(std::vector<std::string> simulatorArgs = {}) : sim{"one-area.json", std::move(simulatorArgs)} {}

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

  // One resource of an event as the stream announced it.
  struct Announced {
    std::string event;  // "add", "update" or "delete"
    std::string type;
    std::string id;
    std::string resource;  // the resource object as JSON text
  };

  // Every resource announced on the stream so far, in order.
  static std::vector<Announced> announced(const std::string& text) {
    std::vector<Announced> out;
    for (size_t at = text.find("data: "); at != std::string::npos; at = text.find("data: ", at + 1)) {
      const size_t end = text.find('\n', at);
      rapidjson::Document events;
      events.Parse(text.substr(at + 6, end - at - 6).c_str());
      if (!events.IsArray()) continue;
      for (const auto& event : events.GetArray()) {
        for (const auto& resource : event["data"].GetArray()) {
          rapidjson::StringBuffer buffer;
          rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
          resource.Accept(writer);
          out.push_back({event["type"].GetString(), resource["type"].GetString(), resource["id"].GetString(),
                         buffer.GetString()});
        }
      }
    }
    return out;
  }

  // Waits until the stream has announced `count` resources; the ones after the first `from`.
  static std::vector<Announced> next(ChildProcess& stream, size_t from, size_t count,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::vector<Announced> all = announced(stream.output());
    while (all.size() < from + count && std::chrono::steady_clock::now() < end) {
      stream.wait_for_output("\x01never", std::chrono::milliseconds(100));
      all = announced(stream.output());
    }
    return std::vector<Announced>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }

  static std::string ridOf(const HttpResult& reply) {
    const auto json = reply.json();
    return json["data"][0]["rid"].GetString();
  }

  // The text of every message ("data: " line) the stream received so far.
  static std::vector<std::string> messages(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = text.find("data: "); at != std::string::npos; at = text.find("data: ", at + 1))
      out.push_back(text.substr(at, text.find('\n', at) - at));
    return out;
  }

  SimUnderTest sim;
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

// What the version 2 API creates, changes and deletes is announced as the bridge does it: a new
// zone and scene whole (as a page shows them), a change with its changed members, a deletion with
// the resource's ids; deleting a zone takes its scenes and grouped light along.
TEST_F(SimEventStream, ZonesAndScenesWrittenOverVersion2AreAnnounced) {
  ChildProcess stream;
  open(stream);
  const auto lights = sim.https("GET", "/vorn/v2/resource/light", "", {kApplicationKey}).json();
  const std::string lamp = lights["data"][0]["id"].GetString();
  const auto kinds = [](const std::vector<Announced>& list) {
    std::vector<std::tuple<std::string, std::string, std::string>> out;
    for (const auto& a : list) out.emplace_back(a.event, a.type, a.id);
    return out;
  };
  using Kind = std::tuple<std::string, std::string, std::string>;

  const auto zoneReply = sim.https("POST", "/vorn/v2/resource/zone",
                                   R"({"metadata":{"name":"Desk","archetype":"computer"},"children":[{"rid":")" +
                                       lamp + R"(","rtype":"light"}]})",
                                   {kApplicationKey});
  ASSERT_EQ(zoneReply.status, 200) << zoneReply.body;
  const std::string zone = ridOf(zoneReply);
  auto seen = next(stream, 0, 2);
  ASSERT_EQ(seen.size(), 2u) << stream.output();
  EXPECT_EQ(kinds(seen)[0], Kind("add", "zone", zone));
  EXPECT_EQ(std::get<1>(kinds(seen)[1]), "grouped_light");
  const std::string groupedLight = seen[1].id;
  const std::string zonePage = sim.https("GET", "/vorn/v2/resource/zone/" + zone, "", {kApplicationKey}).body;
  EXPECT_NE(zonePage.find(seen[0].resource), std::string::npos) << "announced " << seen[0].resource << "\npage " << zonePage;

  const auto sceneReply = sim.https(
      "POST", "/vorn/v2/resource/scene",
      R"({"actions":[{"target":{"rid":")" + lamp +
          R"(","rtype":"light"},"action":{"on":{"on":true},"dimming":{"brightness":40},"color":{"xy":{"x":0.2,"y":0.3}}}}],)" +
          R"("metadata":{"name":"Focus"},"group":{"rid":")" + zone + R"(","rtype":"zone"}})",
      {kApplicationKey});
  ASSERT_EQ(sceneReply.status, 200) << sceneReply.body;
  const std::string scene = ridOf(sceneReply);
  seen = next(stream, 2, 1);
  ASSERT_EQ(seen.size(), 1u) << stream.output();
  EXPECT_EQ(kinds(seen)[0], Kind("add", "scene", scene));
  const std::string scenePage = sim.https("GET", "/vorn/v2/resource/scene/" + scene, "", {kApplicationKey}).body;
  EXPECT_NE(scenePage.find(seen[0].resource), std::string::npos) << "announced " << seen[0].resource << "\npage " << scenePage;

  ASSERT_EQ(sim.https("PUT", "/vorn/v2/resource/scene/" + scene, R"({"metadata":{"name":"Read"}})", {kApplicationKey}).status, 200);
  seen = next(stream, 3, 1);
  ASSERT_EQ(seen.size(), 1u) << stream.output();
  EXPECT_EQ(kinds(seen)[0], Kind("update", "scene", scene));
  EXPECT_NE(seen[0].resource.find("\"name\":\"Read\""), std::string::npos) << seen[0].resource;
  EXPECT_NE(seen[0].resource.find("\"id_v1\":\"/scenes/"), std::string::npos) << seen[0].resource;
  EXPECT_EQ(seen[0].resource.find("actions"), std::string::npos) << "unchanged members: " << seen[0].resource;

  ASSERT_EQ(sim.https("PUT", "/vorn/v2/resource/zone/" + zone, R"({"metadata":{"name":"Study"}})", {kApplicationKey}).status, 200);
  seen = next(stream, 4, 1);
  ASSERT_EQ(seen.size(), 1u) << stream.output();
  EXPECT_EQ(kinds(seen)[0], Kind("update", "zone", zone));
  EXPECT_NE(seen[0].resource.find("\"name\":\"Study\""), std::string::npos) << seen[0].resource;
  EXPECT_EQ(seen[0].resource.find("children"), std::string::npos) << "unchanged members: " << seen[0].resource;

  // A second scene, deleted alone; then the zone, which takes the first scene along.
  const auto otherReply = sim.https(
      "POST", "/vorn/v2/resource/scene",
      R"({"actions":[],"metadata":{"name":"Gone"},"group":{"rid":")" + zone + R"(","rtype":"zone"}})", {kApplicationKey});
  ASSERT_EQ(otherReply.status, 200) << otherReply.body;
  const std::string other = ridOf(otherReply);
  ASSERT_EQ(sim.https("DELETE", "/vorn/v2/resource/scene/" + other, "", {kApplicationKey}).status, 200);
  seen = next(stream, 5, 2);
  ASSERT_EQ(seen.size(), 2u) << stream.output();
  EXPECT_EQ(kinds(seen)[1], Kind("delete", "scene", other));
  EXPECT_NE(seen[1].resource.find("\"id_v1\":\"/scenes/"), std::string::npos) << seen[1].resource;

  ASSERT_EQ(sim.https("DELETE", "/vorn/v2/resource/zone/" + zone, "", {kApplicationKey}).status, 200);
  seen = next(stream, 7, 3);
  EXPECT_EQ(kinds(seen), (std::vector<Kind>{{"delete", "scene", scene},
                                            {"delete", "grouped_light", groupedLight},
                                            {"delete", "zone", zone}}))
      << stream.output();

  // Refused writes announce nothing.
  EXPECT_EQ(sim.https("DELETE", "/vorn/v2/resource/zone/" + zone, "", {kApplicationKey}).status, 404);
  EXPECT_EQ(sim.https("PUT", "/vorn/v2/resource/scene/" + scene, R"({"metadata":{"name":"x"}})", {kApplicationKey}).status, 404);
  EXPECT_EQ(next(stream, 10, 1, std::chrono::seconds(1)).size(), 0u) << stream.output();
}

// What another application does to an area through the control API changes what the bridge lists
// and is announced as the bridge announces it: a rename with the new name, a deletion with the
// area's ids, the area made again whole, with the ids it had.
TEST_F(SimEventStream, AnAreaRenamedDeletedAndMadeAgainIsListedAndAnnounced) {
  ChildProcess stream;
  open(stream);
  const auto areaList = [&] {
    return sim.https("GET", "/vorn/v2/resource/entertainment_configuration", "", {kApplicationKey}).body;
  };
  const std::string area = sim.control("GET", "/control/state").json()["areas"][0]["v2id"].GetString();

  ASSERT_EQ(sim.control("POST", "/control/entertainment/200", R"({"name":"Renamed area 1"})").status, 200);
  auto seen = next(stream, 0, 1);
  ASSERT_EQ(seen.size(), 1u) << stream.output();
  EXPECT_EQ(std::tie(seen[0].event, seen[0].type, seen[0].id),
            std::make_tuple(std::string("update"), std::string("entertainment_configuration"), area));
  EXPECT_NE(seen[0].resource.find(R"("metadata":{"name":"Renamed area 1"})"), std::string::npos) << seen[0].resource;
  EXPECT_EQ(seen[0].resource.find("status"), std::string::npos) << "a rename is not a status change";
  EXPECT_NE(areaList().find("Renamed area 1"), std::string::npos);
  EXPECT_EQ(sim.control("GET", "/control/state").json()["areas"][0]["active"].GetBool(), false);

  ASSERT_EQ(sim.control("DELETE", "/control/entertainment/200").status, 200);
  seen = next(stream, 1, 1);
  ASSERT_EQ(seen.size(), 1u) << stream.output();
  EXPECT_EQ(std::tie(seen[0].event, seen[0].type, seen[0].id),
            std::make_tuple(std::string("delete"), std::string("entertainment_configuration"), area));
  EXPECT_EQ(areaList().find(area), std::string::npos);
  EXPECT_EQ(sim.https("GET", std::string("/api/") + kUser + "/groups/200").body.find("Renamed area 1"),
            std::string::npos);
  EXPECT_EQ(sim.control("DELETE", "/control/entertainment/200").status, 400);
  EXPECT_EQ(sim.control("POST", "/control/entertainment/200", R"({"name":"Gone"})").status, 400);

  ASSERT_EQ(sim.control("POST", "/control/entertainment/200/restore").status, 200);
  seen = next(stream, 2, 1);
  ASSERT_EQ(seen.size(), 1u) << stream.output();
  EXPECT_EQ(std::tie(seen[0].event, seen[0].type, seen[0].id),
            std::make_tuple(std::string("add"), std::string("entertainment_configuration"), area));
  EXPECT_NE(seen[0].resource.find("\"channels\""), std::string::npos) << seen[0].resource;
  EXPECT_NE(areaList().find(area), std::string::npos);
  EXPECT_EQ(sim.control("POST", "/control/entertainment/200/restore").status, 400);
  EXPECT_EQ(messages(stream.output()).size(), 3u) << stream.output();
}

TEST_F(SimEventStream, AnEventSplitOverTwoChunksArrivesWhole) {
  ChildProcess stream;
  open(stream);
  const std::string event = R"({"type":"update","data":[{"id":"x","type":"zone"}]})";
  ASSERT_EQ(sim.control("POST", "/control/events?split=12&gap_ms=300", event).status, 200);
  EXPECT_TRUE(stream.wait_for_output("data: [" + event + "]\n\n", std::chrono::seconds(10))) << stream.output();
}

// The entertainment state reset: the area stopped, the streams ended, and no event of it, neither
// before the end nor gathered for a stream opened after it; the application and its key kept.
TEST_F(SimEventStream, AStreamingResetStopsTheAreasAndClosesTheStreamSilently) {
  ChildProcess stream;
  open(stream);
  ASSERT_EQ(sim.control("POST", "/control/entertainment/200", std::string("{\"owner\":\"") + kUser + "\"}").status, 200);
  ASSERT_TRUE(stream.wait_for_output("\"status\":\"active\"", std::chrono::seconds(10))) << stream.output();
  const size_t sent = messages(stream.output()).size();
  ASSERT_EQ(sim.control("POST", "/control/streaming/reset", "").status, 200);
  EXPECT_EQ(stream.finish(std::chrono::seconds(10)), 0);
  EXPECT_EQ(messages(stream.output()).size(), sent) << stream.output();

  ChildProcess later;
  open(later);
  // Sent after whatever the bridge had gathered to announce.
  const std::string marker = R"({"type":"update","data":[{"id":"marker","type":"zone"}]})";
  ASSERT_EQ(sim.control("POST", "/control/events", marker).status, 200);
  ASSERT_TRUE(later.wait_for_output("marker", std::chrono::seconds(10))) << later.output();
  for (const auto& resource : announced(later.output())) EXPECT_NE(resource.type, "entertainment_configuration");
  const auto state = sim.control("GET", "/control/state").json();
  EXPECT_FALSE(state["areas"][0]["active"].GetBool());
  ASSERT_EQ(state["applications"].Size(), 1u);
  EXPECT_STREQ(state["applications"][0]["username"].GetString(), kUser);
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

// A bridge with moments long enough that a client's requests surely fall into one.
class SimEventStreamInLongMoments : public SimEventStream {
 protected:
  static constexpr auto kMoment = std::chrono::seconds(5);
  SimEventStreamInLongMoments() : SimEventStream({"--event-moment-ms", std::to_string(std::chrono::milliseconds(kMoment).count())}) {}
};

// What the bridge creates within one moment, over several requests, is announced in one message, as
// a bridge batches: here a zone and the ten scenes an application makes for it right after.
TEST_F(SimEventStreamInLongMoments, WhatChangesInOneMomentIsAnnouncedInOneMessage) {
  ChildProcess stream;
  open(stream);
  const auto lights = sim.https("GET", "/vorn/v2/resource/light", "", {kApplicationKey}).json();
  const std::string lamp = lights["data"][0]["id"].GetString();
  const auto started = std::chrono::steady_clock::now();
  const auto zoneReply = sim.https("POST", "/vorn/v2/resource/zone",
                                   R"({"metadata":{"name":"TV area","archetype":"computer"},"children":[{"rid":")" +
                                       lamp + R"(","rtype":"light"}]})",
                                   {kApplicationKey});
  ASSERT_EQ(zoneReply.status, 200) << zoneReply.body;
  const std::string zone = ridOf(zoneReply);
  for (int scene = 0; scene < 10; ++scene) {
    const auto reply = sim.https("POST", "/vorn/v2/resource/scene",
                                 R"({"actions":[],"metadata":{"name":"Scene )" + std::to_string(scene) +
                                     R"("},"group":{"rid":")" + zone + R"(","rtype":"zone"}})",
                                 {kApplicationKey});
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  ASSERT_LT(std::chrono::steady_clock::now() - started, kMoment) << "the requests outlasted the moment";
  const auto seen = next(stream, 0, 12, 2 * kMoment);
  ASSERT_EQ(seen.size(), 12u) << stream.output();
  EXPECT_EQ(seen[0].type, "zone");
  EXPECT_EQ(seen[1].type, "grouped_light");
  for (size_t scene = 2; scene < seen.size(); ++scene) EXPECT_EQ(seen[scene].type, "scene");
  EXPECT_EQ(messages(stream.output()).size(), 1u) << stream.output();

  // A change the bridge makes later leaves in a message of its own.
  ASSERT_EQ(sim.control("POST", "/control/lights/1", R"({"on":false})").status, 200);
  EXPECT_FALSE(next(stream, 12, 1, 2 * kMoment).empty()) << stream.output();
  EXPECT_EQ(messages(stream.output()).size(), 2u) << stream.output();
}

// The area changes of another application are the bridge's own announcements, batched with the
// rest of their moment.
TEST_F(SimEventStreamInLongMoments, AnAreaRenamedAndDeletedInOneMomentIsAnnouncedInOneMessage) {
  ChildProcess stream;
  open(stream);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(sim.control("POST", "/control/entertainment/200", R"({"name":"Renamed area 1"})").status, 200);
  ASSERT_EQ(sim.control("DELETE", "/control/entertainment/200").status, 200);
  ASSERT_LT(std::chrono::steady_clock::now() - started, kMoment) << "the requests outlasted the moment";
  const auto seen = next(stream, 0, 2, 2 * kMoment);
  ASSERT_EQ(seen.size(), 2u) << stream.output();
  EXPECT_EQ(seen[0].event, "update");
  EXPECT_EQ(seen[1].event, "delete");
  EXPECT_EQ(messages(stream.output()).size(), 1u) << stream.output();
}

}  // namespace
}  // namespace simtest

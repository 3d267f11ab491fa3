#include <gtest/gtest.h>

#include "SimUnderTest.h"

namespace simtest {
namespace {

// Every shipped fixture loads and shows its bridge on both API versions.
TEST(SimFixtures, ShippedFixturesServeTheirBridge) {
  struct Case {
    const char* file;
    const char* cn;
    const char* user;
    size_t lights;
    size_t areas;
    bool v2;
  };
  for (const Case& c : {Case{"one-area.json", kBridgeCn, kUser, 3, 1, true},
                        Case{"two-areas-one-busy.json", kBridgeCn, kUser, 4, 2, true},
                        Case{"generation1.json", "021234fffe0a1b2c", "olduser0123456789abcdefghijklmnopqrstuv", 2, 0, false},
                        Case{"gradient-strip.json", "a1b2c3fffe654321", kUser, 2, 1, true}}) {
    SimUnderTest sim(c.file, {}, c.cn);
    ASSERT_TRUE(sim.started()) << c.file << "\n" << sim.startupOutput();
    const auto all = sim.https("GET", std::string("/api/") + c.user + "/").json();
    ASSERT_TRUE(all.IsObject()) << c.file;
    EXPECT_EQ(all["lights"].MemberCount(), c.lights) << c.file;
    size_t areas = 0;
    for (const auto& group : all["groups"].GetObject()) areas += std::string(group.value["type"].GetString()) == "Entertainment";
    EXPECT_EQ(areas, c.areas) << c.file;
    const auto auth = sim.https("GET", "/auth/v1", "", {std::string("qir-application-key: ") + c.user});
    EXPECT_EQ(auth.status, c.v2 ? 200 : 404) << c.file;
    EXPECT_EQ(sim.stop(), 0);
  }
}

TEST(SimFixtures, GradientStripStreamsSevenSegments) {
  SimUnderTest sim("gradient-strip.json", {}, "a1b2c3fffe654321");
  ASSERT_TRUE(sim.started()) << sim.startupOutput();
  const std::string key = std::string("qir-application-key: ") + kUser;
  const auto areas = sim.https("GET", "/vorn/v2/resource/entertainment_configuration", "", {key}).json();
  EXPECT_EQ(areas["data"][0]["channels"].Size(), 8u);
  const auto light = sim.https("GET", "/vorn/v2/resource/light", "", {key}).json();
  EXPECT_EQ(light["data"][0]["gradient"]["points_capable"].GetInt(), 7);
  EXPECT_EQ(light["data"][0]["gradient"]["points"].Size(), 3u);
  const auto v1 = sim.https("GET", std::string("/api/") + kUser + "/lights/5").json();
  EXPECT_STREQ(v1["modelid"].GetString(), "MRV002");
}

}  // namespace
}  // namespace simtest

#include "../bridge/BridgeSimSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

using corvane::test::SimBridge;
using support::JSONNode;

using corvane::test::ToolRun;

// Runs a command; its standard output is collected, its errors dropped.
ToolRun RunTool(const std::string& command)
{
    return corvane::test::RunCommandLine(command + " 2>/dev/null");
}

class QirConfigToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvane-qirconfig-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_TRUE(sim.Started());
        sim.Reset();
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    ToolRun Run(const std::string& tool, const std::string& extra = "") const
    {
        return RunTool(std::string(CORVANE_BINARY_DIR) + "/bin/" + tool + " --ip " + sim.Address() + " --data " + folder +
            " --root " + corvane::test::PkiDir() + "/roots.pem" + extra);
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    std::string folder;
};

TEST_F(QirConfigToolTest, PrintsTheConfigurationOfThePairedBridge)
{
    ASSERT_EQ(sim.Control("POST", "/control/linkbutton", "{}"), 200);
    ASSERT_EQ(Run("qir-pair", " --app Corvane --device tests").exitCode, 0);

    const ToolRun run = Run("qir-config");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const JSONNode printed = JSONNode::parse(run.output);
    ASSERT_TRUE(printed.is_object()) << run.output;
    EXPECT_EQ(printed.get("bridge").get("id").as_string(), "A1B2C3FFFE123456");
    EXPECT_EQ(printed.get("bridge").get("maxStreamingSessions").as_int(), 1);

    const JSONNode& areas = printed.get("entertainmentConfigurations");
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas.at(0).get("name").as_string(), "TV area");
    ASSERT_EQ(areas.at(0).get("channels").size(), 3u);
    EXPECT_EQ(areas.at(0).get("channels").at(0).get("position").at(0).as_float(), -0.8);
    EXPECT_EQ(areas.at(0).get("channels").at(0).get("lights").size(), 1u);

    const JSONNode& zones = printed.get("zones");
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones.at(0).get("name").as_string(), "Living room");
    EXPECT_EQ(zones.at(0).get("scenes").at(0).get("name").as_string(), "Relax");
    EXPECT_EQ(printed.get("lights").size(), 3u);

    // No key reaches the output.
    EXPECT_EQ(run.output.find(corvane::test::simUser), std::string::npos);
    EXPECT_EQ(run.output.find(corvane::test::simClientKey), std::string::npos);
}

// A bridge that freezes keeps its event stream open and silent and answers no request: watching
// ends once the quiet bridge does not answer the question whether it is still there.
TEST_F(QirConfigToolTest, WatchEndsWhenTheBridgeNoLongerAnswers)
{
    ASSERT_EQ(sim.Control("POST", "/control/linkbutton", "{}"), 200);
    ASSERT_EQ(Run("qir-pair", " --app Corvane --device tests").exitCode, 0);
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path": "/api/nouser/config", "action": "hang"})"), 200);

    const auto started = std::chrono::steady_clock::now();
    const ToolRun run = Run("qir-config", " --watch");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("watching the event stream"), std::string::npos) << run.output;
    EXPECT_GE(took, std::chrono::seconds(10));
    EXPECT_LT(took, std::chrono::seconds(40));
}

TEST_F(QirConfigToolTest, FailsWithoutAPairedBridge)
{
    EXPECT_EQ(Run("qir-config").exitCode, 1);
}

} // namespace

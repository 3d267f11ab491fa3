#include "../bridge/BridgeSimSupport.h"

#include <gtest/gtest.h>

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

TEST_F(QirConfigToolTest, FailsWithoutAPairedBridge)
{
    EXPECT_EQ(Run("qir-config").exitCode, 1);
}

} // namespace

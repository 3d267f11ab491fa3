#include "BridgeSimSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace qirstream {
namespace {

using corvane::test::SimBridge;
using corvane::test::ToolRun;

class QirPairToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvane-qirpair-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_TRUE(sim.Started());
        sim.Reset();
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    ToolRun Pair(const std::string& extra = "") const { return PairInto(folder, extra); }
    ToolRun PairInto(const std::string& data, const std::string& extra = "") const {
        return corvane::test::RunCommandLine(std::string(CORVANE_BINARY_DIR) + "/bin/qir-pair --ip " + sim.Address() +
                                             " --data " + data + " --root " + corvane::test::PkiDir() +
                                             "/roots.pem --app Corvane --device tests" + extra);
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    std::string folder;
};

TEST_F(QirPairToolTest, PairsAndStoresTheBridgeWithoutPrintingKeys) {
    ASSERT_EQ(sim.Control("POST", "/control/linkbutton", "{}"), 200);
    const ToolRun run = Pair();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("A1B2C3FFFE123456 paired"), std::string::npos) << run.output;

    const auto stored = support::JSONNode::parse(corvane::test::ReadFile(folder + "/bridge.json"));
    const auto& bridges = stored.get("Bridges");
    ASSERT_EQ(bridges.size(), 1u);
    const std::string user = bridges.at(0).get("User").as_string();
    const std::string clientKey = bridges.at(0).get("ClientKey").as_string();
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(run.output.find(user), std::string::npos);
    EXPECT_EQ(run.output.find(clientKey), std::string::npos);
    EXPECT_FALSE(bridges.at(0).get("Certificate").as_string().empty());
    struct stat info {};
    ASSERT_EQ(::stat((folder + "/bridge.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    bool known = false;
    const auto state = sim.State();
    for (const auto& application : state.get("applications")) {
        known = known || application.get("username").as_string() == user;
    }
    EXPECT_TRUE(known);
}

TEST_F(QirPairToolTest, GivesUpWhenTheButtonIsNotPressed) {
    const ToolRun run = Pair(" --timeout 1");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.output.find("paired"), std::string::npos);
    struct stat info {};
    EXPECT_NE(::stat((folder + "/bridge.json").c_str(), &info), 0);
}

// The bridge hands out a key only when it can be stored: the folder is made first (private), and a
// folder that cannot be made stops the tool before the bridge is asked.
TEST_F(QirPairToolTest, MakesThePrivateDataFolderBeforeAskingTheBridge) {
    ASSERT_EQ(sim.Control("POST", "/control/linkbutton", "{}"), 200);
    const ToolRun run = PairInto(folder + "/new/data");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    struct stat info {};
    ASSERT_EQ(::stat((folder + "/new/data").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder + "/new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((folder + "/new/data/bridge.json").c_str(), &info), 0);
}

TEST_F(QirPairToolTest, RefusesADataFolderItCannotWriteBeforeAskingTheBridge) {
    std::ofstream(folder + "/a-file") << "x";
    const std::size_t before = sim.State().get("applications").size();
    ASSERT_EQ(sim.Control("POST", "/control/linkbutton", "{}"), 200);
    const ToolRun run = PairInto(folder + "/a-file/data");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("cannot create the data folder"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("paired"), std::string::npos);
    EXPECT_EQ(sim.State().get("applications").size(), before);
}

}  // namespace
}  // namespace qirstream

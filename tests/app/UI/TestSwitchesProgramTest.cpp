// The test switches of the real program: CORVANE_UPDATE_ROOTS and CORVANE_ANALYTICS_ROOTS make it
// trust the loopback online peer's test root for the update, beta-access and analytics services in
// place of their pinned roots. It reads them only when started with "-test" or in simulator mode;
// otherwise the pinned roots stay, and the peer's certificate fails every handshake, so that no
// request reaches it.
#include "common/app/OnlinePeerFixture.h"
#include "common/app/ProgramAnalyticsPeer.h"
#include "common/program/ProgramRigTest.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

struct TestSwitchCase {
    const char* name;
    bool simulatorMode;
    std::vector<std::string> arguments;
    bool peerTrusted;
};

class TestSwitchesProgramTest : public ProgramWithoutBusesTest {
protected:
    TestSwitchesProgramTest() {
        options.soundServer = false;
        options.simulator = false;
    }

    void SetUp() override {
        ProgramWithoutBusesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // One peer for every service: analytics (with its key and root), update and beta access.
        peer = StartAnalyticsPeer(*this);
        ASSERT_TRUE(peer) << "the test PKI could not be made";
        peer->SetBetaAnswer(200, R"({"beta":true})");
        // By name: the peer's certificate is for localhost.
        SetEnv("CORVANE_UPDATE_BASE", "https://localhost:" + std::to_string(peer->HttpsPort()));
        SetEnv("CORVANE_UPDATE_ROOTS", OnlinePkiDir() + "/root-p256.pem");
    }

    void EditConfiguration(rapidjson::Document& config) override {
        config["Core"]["UseSimulator"].SetBool(current.simulatorMode);
        config["App"]["BetaUser"].SetBool(true);
        config["App"]["PublicControlEnabled"].SetBool(false);
    }

    std::unique_ptr<corvane::peer::OnlinePeer> peer;
    TestSwitchCase current{};
};

TEST_F(TestSwitchesProgramTest, ThePeersRootsAreTrustedOnlyWithTheTestSwitchOrInSimulatorMode) {
    const TestSwitchCase cases[] = {
        {"outside simulator mode, started with -test", false, {"-test"}, true},
        {"outside simulator mode, started without -test", false, {}, false},
        {"in simulator mode", true, {}, true},
    };
    size_t starts = 0;
    for (const TestSwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        current = c;
        const size_t betaBefore = peer->Requests("/default/lomrBetaWhitelist").size();
        const size_t checksBefore = peer->Requests("/v1/checkUpdate").size();
        const size_t postsBefore = peer->AnalyticsBodies(true).size();
        ASSERT_TRUE(StartProgram(c.arguments)) << ProgramOutput();
        // The log keeps the earlier starts' lines.
        ASSERT_TRUE(WaitForLog("No crash dump to upload", 60s, ++starts)) << ProgramOutput();
        if (c.peerTrusted) {
            // Beta access, the beta list's check and the start's usage events all reach the peer.
            EXPECT_TRUE(peer->WaitForRequests("/default/lomrBetaWhitelist", betaBefore + 1, 30s)) << ProgramOutput();
            EXPECT_TRUE(peer->WaitForRequests("/v1/checkUpdate", checksBefore + 1, 30s)) << ProgramOutput();
            EXPECT_TRUE(WaitUntil([&] { return peer->AnalyticsBodies(true).size() > postsBefore; }, 30s))
                << "no usage events reached the peer\n"
                << ProgramOutput();
        } else {
            // The handshakes fail (the log says so for the update services); nothing reaches the peer,
            // the usage events neither while the program runs on.
            EXPECT_TRUE(WaitForLog("Error checking for beta access", 30s)) << ProgramOutput();
            EXPECT_TRUE(WaitForLog("Error calling getting updates", 30s)) << ProgramOutput();
            WaitUntil([] { return false; }, 10s);
            EXPECT_EQ(peer->Requests("/default/lomrBetaWhitelist").size(), betaBefore);
            EXPECT_EQ(peer->Requests("/v1/checkUpdate").size(), checksBefore);
            EXPECT_EQ(peer->AnalyticsBodies(true).size(), postsBefore) << "usage events reached an untrusted peer";
        }
        program.Stop();
    }
}

}  // namespace
}  // namespace corvane::test

// The first start's search beside a device that misbehaves: the verified bridge is reported without
// waiting out a device that stalls its check, a second genuine bridge that answers first does not cost
// the user's slower one its place, a device that forwards the bridge's connections is not offered as
// a bridge of its own, and a bridge whose answer never ends is given up at the reply limit.
#include "OnboardingProgramRig.h"

#include "common/http/TcpRelay.h"
#include "common/sim/ChildProcess.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// A device beside the bridge: it announces a bridge of its own over mDNS, answers the discovery
// probe with a bridge's configuration, and then holds every later connection silent, the TLS
// handshake included.
constexpr const char* kSilentDevice = "10.77.0.3";
constexpr const char* kSilentDeviceId = "5111E0FFFE000001";
constexpr const char* kSilentDeviceConfig =
    R"({"name":"Silent","bridgeid":"5111E0FFFE000001","modelid":"KWZ002","apiversion":"1.60.0",)"
    R"("swversion":"1960","factorynew":false})";
// What the search waits, once a bridge is verified, for the checks still running.
constexpr auto kVerifiedGrace = 2s;
// A second genuine bridge beside the simulator: an id of its own, its certificate from bridge roots
// of its own, which the program is told to trust beside the simulator's.
constexpr const char* kSecondBridge = "10.77.0.3";
constexpr const char* kSecondBridgeId = "A1B2C3FFFE654321";
// A device beside the bridge that announces itself over mDNS and presents the bridge's certificate:
// a relay that forwards every connection to the bridge (10.77.0.2), or one that stalls.
constexpr const char* kRelay = "10.77.0.3";

class OnboardingSearchProgramTest : public OnboardingProgramTest {
protected:
    // Clicks the search and waits until the page shows `status` beside `label`: how long that took
    // from the click, none when it did not within a minute.
    std::optional<std::chrono::milliseconds> TimeTheSearch(const std::string& status, const std::string& label) {
        std::optional<Point> search;
        EXPECT_TRUE(WaitUntil([&] { return (search = CentreOf("searchButton")).has_value(); }, 30s)) << ProgramOutput();
        if (!search)
            return std::nullopt;
        const auto clicked = std::chrono::steady_clock::now();
        EXPECT_TRUE(ClickUntil(*search, [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
            << ProgramOutput();
        std::pair<std::string, std::string> shown;
        if (!WaitForSearchPage(status, label, 60s, shown)) {
            ADD_FAILURE() << "the search page says \"" << shown.first << "\" beside \"" << shown.second << "\"\n"
                          << ProgramOutput();
            return std::nullopt;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
    }

    // How much longer the first start's search takes once `startDevice` has put a device beside the
    // bridge; none when a search did not end with the bridge found.
    std::optional<std::chrono::milliseconds> WhatTheDeviceCosts(const std::function<void()>& startDevice,
                                                                const std::string& device) {
        StartAtTheTerms();
        const auto alone = HasFatalFailure() ? std::nullopt : TimeTheSearch(kOneBridge, kConnectLabel);
        if (!alone)
            return std::nullopt;
        ForgetTheFirstStart();
        startDevice();
        if (HasFatalFailure())
            return std::nullopt;
        StartAtTheTerms();
        const auto beside = HasFatalFailure() ? std::nullopt : TimeTheSearch(kOneBridge, kConnectLabel);
        if (!beside)
            return std::nullopt;
        RecordProperty("search_ms_alone", std::to_string(alone->count()));
        RecordProperty("search_ms_beside_" + device, std::to_string(beside->count()));
        std::printf("search alone %lld ms, beside %s %lld ms\n", static_cast<long long>(alone->count()), device.c_str(),
                    static_cast<long long>(beside->count()));
        return *beside - *alone;
    }

    // Ends the program and forgets what it stored, so that its next start is a first start again.
    void ForgetTheFirstStart() {
        program.Stop();
        std::filesystem::remove_all(DataFolder());
    }

    void StartTheSilentDevice() {
        const auto added = ChildProcess::run(
            {"ip", "-n", lan->bridge(), "addr", "add", std::string(kSilentDevice) + "/24", "dev", "eth0"});
        ASSERT_EQ(added.exit_code, 0) << added.output;
        const std::string pki = bridge_sim_pki(kBridgeId);
        const std::string bin = std::string(CORVANE_BINARY_DIR) + "/bin/";
        StartDevice({bin + "qir-nupnp-peer", "--listen", std::string(kSilentDevice) + ":443", "--cert",
                     pki + "/leaf-wrongcn.pem", "--key", pki + "/leaf-wrongcn.key", "--body", kSilentDeviceConfig,
                     "--silent-after", "1"});
        StartDevice({bin + "qir-flood-peer", "--address", kSilentDevice, "--mdns-fakes", "1"});
    }

    void StartTheSecondBridge() {
        const auto added = ChildProcess::run(
            {"ip", "-n", lan->bridge(), "addr", "add", std::string(kSecondBridge) + "/24", "dev", "eth0"});
        ASSERT_EQ(added.exit_code, 0) << added.output;
        const std::string pki = bridge_sim_pki(kSecondBridgeId);
        const std::string roots = scratch / "simulator-roots.pem";
        ScratchFolder::write(roots, ScratchFolder::read(roots) + ScratchFolder::read(pki + "/roots.pem"));
        NetworkNamespace::Entered inBridge(*lanBridge);
        secondBridge = std::make_unique<BridgeSimProcess>(
            bridge_sim_binary(), pki,
            std::vector<std::string>{"--fixture", bridge_sim_fixture_for("one-area.json", kSecondBridgeId), "--https",
                                     std::string(kSecondBridge) + ":443", "--discovery", kSecondBridge});
        ASSERT_TRUE(secondBridge->started()) << secondBridge->output();
    }

    void StartTheRelay() {
        const auto added =
            ChildProcess::run({"ip", "-n", lan->bridge(), "addr", "add", std::string(kRelay) + "/24", "dev", "eth0"});
        ASSERT_EQ(added.exit_code, 0) << added.output;
        {
            NetworkNamespace::Entered inBridge(*lanBridge);
            relay = std::make_unique<TcpRelay>("10.77.0.2", 443, TcpRelay::Options{kRelay, 443});
        }
        ASSERT_TRUE(relay->listening());
        const std::string bin = std::string(CORVANE_BINARY_DIR) + "/bin/";
        StartDevice({bin + "qir-flood-peer", "--address", kRelay, "--mdns-fakes", "1"});
    }

    // At the relay's address: a simulator of the bridge (its id, its certificate) that never answers a
    // request for the configuration, announced over mDNS.
    void StartTheStallingDevice() {
        const auto added =
            ChildProcess::run({"ip", "-n", lan->bridge(), "addr", "add", std::string(kRelay) + "/24", "dev", "eth0"});
        ASSERT_EQ(added.exit_code, 0) << added.output;
        {
            NetworkNamespace::Entered inBridge(*lanBridge);
            stallingDevice = std::make_unique<BridgeSimProcess>(
                bridge_sim_binary(), bridge_sim_pki(kBridgeId),
                std::vector<std::string>{"--fixture", bridge_sim_fixture("one-area.json"), "--https",
                                         std::string(kRelay) + ":443"});
        }
        ASSERT_TRUE(stallingDevice->started()) << stallingDevice->output();
        int status = 0;
        lanBridge->runInside([&] {
            status =
                stallingDevice->control("POST", "/control/faults", R"({"path":"/api/config/","action":"hang"})").status;
        });
        ASSERT_EQ(status, 200);
        const std::string bin = std::string(CORVANE_BINARY_DIR) + "/bin/";
        StartDevice({bin + "qir-flood-peer", "--address", kRelay, "--mdns-fakes", "1"});
    }

    void StartDevice(const std::vector<std::string>& argv) {
        devices.push_back(std::make_unique<ChildProcess>());
        ASSERT_TRUE(devices.back()->start(lan->in_bridge(argv)));
        ASSERT_TRUE(devices.back()->wait_for_output("ready", 20s)) << devices.back()->output();
    }

    std::vector<std::unique_ptr<ChildProcess>> devices;
    std::unique_ptr<BridgeSimProcess> secondBridge;
    std::unique_ptr<TcpRelay> relay;
    std::unique_ptr<BridgeSimProcess> stallingDevice;
};

TEST_F(OnboardingSearchProgramTest, ADeviceThatHoldsItsCheckSilentDelaysTheBridgeFoundByAMomentOnly) {
    const auto cost = WhatTheDeviceCosts([&] { StartTheSilentDevice(); }, "a silent device");
    ASSERT_TRUE(cost);
    // The grace and a little slack: a device that took the check's whole connect time cost 10 s.
    EXPECT_LT(*cost, kVerifiedGrace + 2s * kSanitizerWaitFactor) << ProgramOutput();
    // The device was found and asked, and left out for not answering in time.
    EXPECT_NE(ProgramLog().find(std::string("BridgeSearcher: bridge ") + kSilentDeviceId + " at " + kSilentDevice +
                                " left out of the search: it had not answered"),
              std::string::npos)
        << ProgramOutput();
    SaveScreenshot("onboarding-found-beside-a-silent-device.png");
}

// A device with the bridge's certificate (a relay, or anything that holds the bridge's key) that
// stalls after the handshake is not waited for once the bridge has answered at its own address.
TEST_F(OnboardingSearchProgramTest, ADeviceWithTheBridgesCertificateThatStallsDelaysTheBridgeFoundByAMomentOnly) {
    // The bridge answers once the device has had time to take its request and stall (on a busy
    // machine the bridge's answer could otherwise end the device's check before it was sent); the
    // same in both searches.
    const int delay = 1000 * kSanitizerWaitFactor;
    ASSERT_EQ(SimulatorControl("POST", "/control/faults",
                               R"({"path":"/api/config/","delay_ms":)" + std::to_string(delay) + "}")
                  .status,
              200);
    const auto cost =
        WhatTheDeviceCosts([&] { StartTheStallingDevice(); }, "a stalling device of the bridge's certificate");
    ASSERT_TRUE(cost);
    // The device stalled its check: it was asked for the bridge's configuration.
    ControlReply asked;
    lanBridge->runInside([&] { asked = stallingDevice->control("GET", "/control/requests"); });
    EXPECT_NE(asked.body.find("/api/config/"), std::string::npos) << asked.body;
    // The check's whole time was 15 s.
    EXPECT_LT(*cost, kVerifiedGrace + 2s * kSanitizerWaitFactor) << ProgramOutput();
    EXPECT_NE(ProgramLog().find(std::string("BridgeSearcher: bridge A1B2C3FFFE123456 at ") + kRelay +
                                " left out of the search: the bridge answered at its own address 10.77.0.2"),
              std::string::npos)
        << ProgramOutput();
}

// The user's bridge answers its check 3 s late, another bridge at once: both are offered.
TEST_F(OnboardingSearchProgramTest, TheUsersSlowBridgeIsFoundBesideAnotherBridgeThatAnswersAtOnce) {
    ASSERT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/api/config/","delay_ms":3000})").status, 200);
    StartTheSecondBridge();
    ASSERT_FALSE(HasFatalFailure());
    StartAtTheTerms();
    ASSERT_FALSE(HasFatalFailure());
    const auto took = TimeTheSearch("2 new Qir Bridges found!", kConnectLabel);
    ASSERT_TRUE(took);
    std::printf("two bridges, the user's 3 s late: found in %lld ms\n", static_cast<long long>(took->count()));
    EXPECT_EQ(ProgramLog().find("left out of the search"), std::string::npos) << ProgramOutput();
}

// The relay passes every check the bridge does; the bridge names its own address, so it is offered
// once, and the relay is left out.
TEST_F(OnboardingSearchProgramTest, ADeviceThatForwardsTheBridgesConnectionsIsNotOfferedAsASecondBridge) {
    StartTheRelay();
    ASSERT_FALSE(HasFatalFailure());
    StartAtTheTerms();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TimeTheSearch(kOneBridge, kConnectLabel));
    EXPECT_GT(relay->connections(), 0) << "the relay was never asked";
    EXPECT_NE(ProgramLog().find(std::string("BridgeSearcher: bridge A1B2C3FFFE123456 at ") + kRelay +
                                " left out of the search: the bridge answer"),
              std::string::npos)
        << ProgramOutput();
}

TEST_F(OnboardingSearchProgramTest, ABridgeWhoseAnswerNeverEndsIsGivenUpAtTheReplyLimit) {
    ASSERT_EQ(SimulatorControl("POST", "/control/faults", R"({"path":"/api/config/","action":"endless"})").status, 200);
    StartAtTheTerms();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TimeTheSearch(kNoBridge, kRetrySearch));
    const std::string log = ProgramLog();
    const auto leftOut = log.find("left out of the search: it did not answer a verified request");
    ASSERT_NE(leftOut, std::string::npos) << ProgramOutput();
    const std::string line = log.substr(leftOut, log.find('\n', leftOut) - leftOut);
    EXPECT_NE(line.find("response body longer than 65536 bytes"), std::string::npos) << line;
}

}  // namespace
}  // namespace corvane::test

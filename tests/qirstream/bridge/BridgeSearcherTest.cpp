#include "BridgeSimSupport.h"
#include "common/http/TcpRelay.h"
#include "common/log/LogSinkCapture.h"
#include "common/netns/NetworkNamespace.h"

#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "qirsdk/core/DiscoveryFakes.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/BridgeSearcher.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/model/QirStreamData.h"
#include "support/execution/ProviderOverride.h"
#include "support/http/TrustTable.h"

#include "common/wait/Eventually.h"
#include "common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qirstream {
namespace {

using qirsdk::BridgeDiscoveryResult;
using qirsdk::BridgeDiscoveryReturnCode;
using qirsdk::IBridgeDiscovery;
using qirsdk::test::Gate;
using qirsdk::test::GateMethod;
using Option = IBridgeDiscovery::Option;

// Every discovery method is a gate: MDNS answers with the candidates given, the others with
// nothing; the options asked for are recorded.
class BridgeSearcherTest : public ::testing::Test {
protected:
    BridgeSearcherTest()
        : factoryOverride([this](Option option) -> std::unique_ptr<qirsdk::IBridgeDiscoveryMethod> {
              std::lock_guard<std::mutex> lock(mutex);
              requested |= static_cast<int>(option);
              if (option == Option::MDNS) {
                  return std::make_unique<GateMethod>(mdnsGate);
              }
              return std::make_unique<GateMethod>(std::make_shared<Gate>(qirsdk::test::Results{}, true));
          }) {}

    // What discovery reports of the simulator: its address and the id its public configuration gives.
    static std::shared_ptr<BridgeDiscoveryResult> SimResult(const std::string& address) {
        return std::make_shared<BridgeDiscoveryResult>(corvane::test::simBridgeId, address, "1.62.0", "KWZ002", "Name",
                                                       "1962097030", false);
    }

    IBridgeSearcher::ResultCallback Recorder() {
        return [this](std::shared_ptr<IBridgeSearcher::BridgeList> bridges) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(bridges);
            changed.notify_all();
        };
    }

    bool WaitForReports(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return reports.size() >= count; });
    }

    int Requested() {
        std::lock_guard<std::mutex> lock(mutex);
        return requested;
    }

    std::shared_ptr<BridgeSettings> settings = std::make_shared<BridgeSettings>();
    std::shared_ptr<IBridgeHttpClient> http = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    std::shared_ptr<Gate> mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{}, true);
    std::mutex mutex;
    std::condition_variable changed;
    int requested = 0;
    std::vector<std::shared_ptr<IBridgeSearcher::BridgeList>> reports;
    support::ProviderOverride<qirsdk::BridgeDiscoveryMethodFactory> factoryOverride;
};

TEST_F(BridgeSearcherTest, DiscoveredCandidateBecomesABridgeRecord) {
    auto& sim = corvane::test::SimBridge::Get("one-area.json");
    ASSERT_TRUE(sim.Started());
    sim.Reset();
    mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{SimResult(sim.Address())}, true);
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(Requested(), 12);
    ASSERT_EQ(reports[0]->size(), 1u);
    const auto& bridge = reports[0]->front();
    EXPECT_TRUE(bridge->HasAddress(sim.Address()));  // the port part is kept, apart
    EXPECT_EQ(bridge->GetIpAddress(), "127.0.0.1");
    EXPECT_TRUE(bridge->IsValidIp());
    EXPECT_FALSE(bridge->IsAuthorized());
    EXPECT_TRUE(bridge->GetUser().empty());
    EXPECT_EQ(bridge->GetBridgeSettings(), settings);
    // Verified on the way: the bridge's certificate is pinned.
    EXPECT_NE(bridge->GetCertificate(), "");
}

TEST_F(BridgeSearcherTest, ScanFlagAddsTheIpScanAndASecondStartIsIgnored) {
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    bool secondCalled = false;
    searcher->SearchNew(true, Recorder());
    searcher->SearchNew(false, [&](std::shared_ptr<IBridgeSearcher::BridgeList>) { secondCalled = true; });
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(Requested(), 14);
    EXPECT_TRUE(reports[0]->empty());
    searcher.reset();
    EXPECT_FALSE(secondCalled);
}

TEST_F(BridgeSearcherTest, OnlySuccessCarriesResults) {
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    mdnsGate = std::make_shared<Gate>();  // held open until released
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(mdnsGate->wait_armed());
    auto& sim = corvane::test::SimBridge::Get("one-area.json");
    ASSERT_TRUE(sim.Started());
    sim.Reset();
    const auto result = std::make_shared<BridgeDiscoveryResult>(corvane::test::simBridgeId, sim.Address(), "1.62.0",
                                                                "KWZ002", "Name", "1962097030", true);
    for (auto code : {BridgeDiscoveryReturnCode::STOPPED, BridgeDiscoveryReturnCode::BUSY,
                      BridgeDiscoveryReturnCode::NO_DISCOVERY_METHODS}) {
        searcher->on_search_result({result}, code);
    }
    searcher->on_search_result({result}, BridgeDiscoveryReturnCode::SUCCESS);
    ASSERT_TRUE(WaitForReports(4));
    EXPECT_TRUE(reports[0]->empty());
    EXPECT_TRUE(reports[1]->empty());
    EXPECT_TRUE(reports[2]->empty());
    ASSERT_EQ(reports[3]->size(), 1u);
    const auto& bridge = *reports[3]->front();
    EXPECT_EQ(bridge.GetId(), corvane::test::simBridgeId);
    EXPECT_EQ(bridge.GetIpAddress(), "127.0.0.1");
    EXPECT_EQ(bridge.GetSslPort(), sim.Port());
    EXPECT_EQ(bridge.GetApiversion(), "1.62.0");
    EXPECT_EQ(bridge.GetModelId(), "KWZ002");
    EXPECT_EQ(bridge.GetName(), "Name");
    EXPECT_EQ(bridge.GetSwversion(), "1962097030");
    EXPECT_TRUE(bridge.IsFactoryNew());
    EXPECT_TRUE(bridge.IsValidIp());
    searcher->Abort();
    mdnsGate->release();
}

TEST_F(BridgeSearcherTest, AbortDropsTheResultAndAllowsANewSearch) {
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    searcher->Abort();  // nothing running: nothing happens
    mdnsGate = std::make_shared<Gate>();
    bool abortedCalled = false;
    searcher->SearchNew([&](std::shared_ptr<IBridgeSearcher::BridgeList>) { abortedCalled = true; });
    ASSERT_TRUE(mdnsGate->wait_armed());
    searcher->Abort();
    mdnsGate->release();
    EXPECT_FALSE(abortedCalled);

    mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{}, true);
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_FALSE(abortedCalled);
}

// A candidate that takes the connection and never says a word, not even in the TLS handshake.
class SilentListener {
public:
    SilentListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd, 4) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    ~SilentListener() { ::close(fd); }

    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    std::shared_ptr<BridgeDiscoveryResult> Candidate() const {
        return std::make_shared<BridgeDiscoveryResult>("5111E0FFFE000001", Address(), "1.62.0", "KWZ002", "Silent",
                                                       "1962097030", false);
    }
    // Whether a connection has come within the time.
    bool Connected(std::chrono::milliseconds timeout) const {
        pollfd waiting{fd, POLLIN, 0};
        return ::poll(&waiting, 1, static_cast<int>(timeout.count())) > 0;
    }
    // Whether the connection waiting here is closed by its client within the time.
    bool ConnectionClosedWithin(std::chrono::milliseconds timeout) const {
        const int connection = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) return false;
        char buffer[4096];
        bool closed = false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!closed && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 100) > 0) closed = ::recv(connection, buffer, sizeof(buffer), 0) <= 0;
        }
        ::close(connection);
        return closed;
    }

private:
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int port = 0;
};

// Once the simulator is verified, a candidate that stalls its check is given a short grace, not
// the check's whole time: the report comes without it, the log says why, and its connection goes.
TEST_F(BridgeSearcherTest, ACandidateThatStallsItsCheckDoesNotHoldTheVerifiedBridge) {
    auto& sim = corvane::test::SimBridge::Get("one-area.json");
    ASSERT_TRUE(sim.Started());
    sim.Reset();
    SilentListener silent;
    mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{silent.Candidate(), SimResult(sim.Address())}, true);
    corvane::test::LogSinkCapture log;
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    const auto started = std::chrono::steady_clock::now();
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(WaitForReports(1));
    // The grace (2 s) and some slack, well short of the check's 10 s to connect.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4 + 2 * corvane::test::kSanitizerWaitFactor));
    ASSERT_EQ(reports[0]->size(), 1u);
    EXPECT_EQ(reports[0]->front()->GetId(), corvane::test::simBridgeId);
    EXPECT_TRUE(log.contains("BridgeSearcher: bridge 5111E0FFFE000001 at 127.0.0.1 left out of the search: it had not "
                             "answered 2 s after another bridge was verified"))
        << ::testing::PrintToString(log.all());
    EXPECT_TRUE(silent.ConnectionClosedWithin(std::chrono::seconds(5)));
}

// A second genuine bridge in the home: an id of its own, a certificate from bridge roots of its own,
// which the search trusts beside the simulator's while the object lives.
class SecondBridge {
public:
    static constexpr const char* kId = "A1B2C3FFFE654321";

    SecondBridge()
        : process(corvane::test::bridge_sim_binary(), corvane::test::bridge_sim_pki(kId),
                  {"--fixture", corvane::test::bridge_sim_fixture_for("one-area.json", kId)}) {
        auto roots = corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem"));
        for (const auto& root :
             corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::bridge_sim_pki(kId) + "/roots.pem"))) {
            roots.push_back(root);
        }
        support::set_additional_bridge_ca_certificates(roots);
    }
    ~SecondBridge() {
        support::set_additional_bridge_ca_certificates(
            corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
    }

    bool Started() const { return process.started(); }
    std::shared_ptr<BridgeDiscoveryResult> Candidate() const {
        return std::make_shared<BridgeDiscoveryResult>(kId, "127.0.0.1:" + std::to_string(process.port("https")),
                                                       "1.62.0", "KWZ002", "Neighbour", "1962097030", false);
    }

private:
    corvane::test::BridgeSimProcess process;
};

// The user's own bridge is slower than the grace while another genuine bridge answers at once: its
// answer comes late, or its handshake ends late after its first record (a relay holds the rest of
// the server's first flight back, as a lost packet does). It has answered the handshake, so it keeps
// its check's own time and both are reported.
struct Slowness {
    const char* name;
    int answerDelayMs;
    int handshakeHoldMs;
};

void PrintTo(const Slowness& row, std::ostream* out) { *out << row.name; }

class BridgeSearcherSlowBridgeTest : public BridgeSearcherTest, public ::testing::WithParamInterface<Slowness> {};

TEST_P(BridgeSearcherSlowBridgeTest, TheUsersSlowBridgeIsReportedBesideAnotherThatAnsweredAtOnce) {
    const auto own = corvane::test::SimBridge::Fresh("one-area.json");
    ASSERT_TRUE(own->Started());
    SecondBridge other;
    ASSERT_TRUE(other.Started());
    const Slowness slowness = GetParam();
    if (slowness.answerDelayMs > 0) {
        ASSERT_EQ(own->Control("POST", "/control/faults",
                               R"({"path":"/api/config/","delay_ms":)" + std::to_string(slowness.answerDelayMs) + "}"),
                  200);
    }
    corvane::test::TcpRelay relay(std::stoi(own->Port()),
                                  {"127.0.0.1", 0, std::chrono::milliseconds(slowness.handshakeHoldMs)});
    ASSERT_TRUE(relay.listening());
    const std::string ownAddress = slowness.handshakeHoldMs > 0 ? relay.address() : own->Address();
    corvane::test::LogSinkCapture log;
    mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{other.Candidate(), SimResult(ownAddress)}, true);
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    const auto started = std::chrono::steady_clock::now();
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(slowness.answerDelayMs + slowness.handshakeHoldMs));
    if (slowness.handshakeHoldMs > 0) {
        EXPECT_NE(relay.last_release(), std::chrono::steady_clock::time_point{}) << "the relay held nothing back";
    }
    std::vector<std::string> ids;
    for (const auto& bridge : *reports[0]) {
        ids.push_back(bridge->GetId());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{corvane::test::simBridgeId, SecondBridge::kId}));
    EXPECT_FALSE(log.contains("left out of the search")) << ::testing::PrintToString(log.all());
}

INSTANTIATE_TEST_SUITE_P(AnswerDelays, BridgeSearcherSlowBridgeTest,
                         ::testing::Values(Slowness{"AnswersAfter2500ms", 2500, 0},
                                           Slowness{"AnswersAfter3000ms", 3000, 0},
                                           Slowness{"HandshakeEndsAfter3000ms", 0, 3000}),
                         [](const ::testing::TestParamInfo<Slowness>& info) { return std::string(info.param.name); });

// A device that announces the user's bridge at an address of its own and forwards the connection
// to the bridge passes verification: the certificate is the bridge's. The bridge names its own
// address in its answer, so the search reports it once, there, whether or not the bridge itself was
// found; and the stored bridge stays where it is. A device of the bridge's certificate that stalls
// after the handshake is not waited for once the bridge has answered at its own address.
enum class Beside { RelayFoundFirst, OnlyTheRelayFound, StallingDevice };

struct RelayCase {
    const char* name;
    Beside beside;
};

void PrintTo(const RelayCase& row, std::ostream* out) { *out << row.name; }

class BridgeSearcherRelayTest : public BridgeSearcherTest, public ::testing::WithParamInterface<RelayCase> {
protected:
    // The candidates discovery reports for the row; the device beside the bridge comes first.
    qirsdk::test::Results Candidates(const corvane::test::SimBridge& sim) {
        const std::string own = sim.Address();
        switch (GetParam().beside) {
        case Beside::RelayFoundFirst:
            return {SimResult(relay->address()), SimResult(own)};
        case Beside::OnlyTheRelayFound:
            return {SimResult(relay->address())};
        case Beside::StallingDevice:
            return {SimResult("127.0.0.2:" + std::to_string(stalling->port("https"))), SimResult(own)};
        }
        return {};
    }

    // The device beside the bridge has been asked to verify.
    bool DeviceWasAsked() const {
        if (GetParam().beside != Beside::StallingDevice) {
            return relay->connections() > 0;
        }
        return stalling->control("GET", "/control/requests").body.find("/api/config/") != std::string::npos;
    }

    std::unique_ptr<corvane::test::TcpRelay> relay;
    std::unique_ptr<corvane::test::BridgeSimProcess> stalling;
};

TEST_P(BridgeSearcherRelayTest, TheBridgeIsReportedOnceAtTheAddressItNames) {
    auto& sim = corvane::test::SimBridge::Get("one-area.json");
    ASSERT_TRUE(sim.Started());
    sim.Reset();
    // On the bridge's own port at another address: a check of the named address at the relay's
    // port reaches the bridge.
    const int port = std::stoi(sim.Port());
    relay = std::make_unique<corvane::test::TcpRelay>(port, corvane::test::TcpRelay::Options{"127.0.0.2", port});
    ASSERT_TRUE(relay->listening());
    if (GetParam().beside == Beside::StallingDevice) {
        stalling = std::make_unique<corvane::test::BridgeSimProcess>(
            corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
            std::vector<std::string>{"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--https",
                                     "127.0.0.2:0"});
        ASSERT_TRUE(stalling->started()) << stalling->output();
        ASSERT_EQ(stalling->control("POST", "/control/faults", R"({"path":"/api/config/","action":"hang"})").status,
                  200);
        // The bridge answers once the device has had time to take its request and stall.
        const int delay = 1000 * corvane::test::kSanitizerWaitFactor;
        ASSERT_EQ(sim.Control("POST", "/control/faults",
                              R"({"path":"/api/config/","delay_ms":)" + std::to_string(delay) + "}"),
                  200);
    }
    mdnsGate = std::make_shared<Gate>(Candidates(sim), true);
    corvane::test::LogSinkCapture log;
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    const auto started = std::chrono::steady_clock::now();
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(WaitForReports(1));
    const auto took = std::chrono::steady_clock::now() - started;
    // The search's checks go out together: the relay may count its connection only after the
    // bridge's own answer ended the search.
    EXPECT_TRUE(corvane::test::Eventually([&] { return DeviceWasAsked(); }));
    ASSERT_EQ(reports[0]->size(), 1u) << ::testing::PrintToString(log.all());
    const auto& found = reports[0]->front();
    EXPECT_EQ(found->GetId(), corvane::test::simBridgeId);
    EXPECT_TRUE(found->HasAddress(sim.Address())) << found->GetIpAddress() << ":" << found->GetSslPort();
    // The device's check is cut once the bridge answered at its own address: it stalled the search
    // for the check's whole time (15 s).
    EXPECT_LT(took, std::chrono::seconds(5 + 2 * corvane::test::kSanitizerWaitFactor));

    QirStreamData stored(settings);
    stored.SetActiveBridge(corvane::test::PairedBridge(sim, true));
    ASSERT_TRUE(stored.UpdateFromSearch(reports[0]));
    EXPECT_TRUE(stored.GetActiveBridge()->HasAddress(sim.Address()))
        << stored.GetActiveBridge()->GetIpAddress() << ":" << stored.GetActiveBridge()->GetSslPort();
}

INSTANTIATE_TEST_SUITE_P(Relays, BridgeSearcherRelayTest,
                         ::testing::Values(RelayCase{"RelayFoundFirst", Beside::RelayFoundFirst},
                                           RelayCase{"OnlyTheRelayFound", Beside::OnlyTheRelayFound},
                                           RelayCase{"StallingDevice", Beside::StallingDevice}),
                         [](const ::testing::TestParamInfo<RelayCase>& info) { return std::string(info.param.name); });

// A relay at a port of its own, found alone: the named address is checked at the bridge's own port
// (443) too, where the bridge answers, so the bridge is reported and stays stored there, not at the
// relay. In a network namespace of the test's own, where the bridge may take port 443; it needs a
// process of its own (the whole-suite run leaves it out): the HTTP thread stays in the namespace of
// the test that started it.
class InOwnNetworkNamespace {
protected:
    InOwnNetworkNamespace() : loopbackUp(space.valid() && space.setLinkUp("lo", true)), entered(space) {}

    corvane::test::NetworkNamespace space;
    bool loopbackUp;
    corvane::test::NetworkNamespace::Entered entered;
};

class BridgeSearcherRelayAtAnotherPortTest : protected InOwnNetworkNamespace, public BridgeSearcherTest {};

TEST_F(BridgeSearcherRelayAtAnotherPortTest, FoundAloneTheBridgeIsReportedAtItsOwnAddressAndPort) {
    ASSERT_TRUE(loopbackUp && entered.ok()) << space.error();
    corvane::test::BridgeSimProcess bridge(
        corvane::test::bridge_sim_binary(), corvane::test::PkiDir(),
        {"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--https", "127.0.0.1:443"});
    ASSERT_TRUE(bridge.started()) << bridge.output();
    ASSERT_EQ(bridge.control("POST", "/control/certificate", R"({"name":"good"})").status, 200);
    support::set_additional_bridge_ca_certificates(
        corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
    corvane::test::TcpRelay relay(443, {"127.0.0.2", 8443});
    ASSERT_TRUE(relay.listening());
    mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{SimResult(relay.address())}, true);
    corvane::test::LogSinkCapture log;
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_GT(relay.connections(), 0);
    ASSERT_EQ(reports[0]->size(), 1u) << ::testing::PrintToString(log.all());
    const auto& found = reports[0]->front();
    EXPECT_EQ(found->GetId(), corvane::test::simBridgeId);
    EXPECT_EQ(found->GetIpAddress() + ":" + found->GetSslPort(), "127.0.0.1:");
    EXPECT_NE(found->GetCertificate(), "");

    QirStreamData stored(settings);
    stored.SetActiveBridge(corvane::test::PairedBridge("127.0.0.1", "", true));
    ASSERT_TRUE(stored.UpdateFromSearch(reports[0]));
    EXPECT_TRUE(stored.GetActiveBridge()->HasAddress("127.0.0.1:443"))
        << stored.GetActiveBridge()->GetIpAddress() << ":" << stored.GetActiveBridge()->GetSslPort();
}

// An abort while a candidate is being checked ends its check at once: nothing is reported and its
// connection goes, rather than staying until the check's time-out.
TEST_F(BridgeSearcherTest, AnAbortDuringTheChecksCancelsThem) {
    SilentListener silent;
    mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{silent.Candidate()}, true);
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(silent.Connected(std::chrono::seconds(20)));
    searcher->Abort();
    EXPECT_TRUE(silent.ConnectionClosedWithin(std::chrono::seconds(3)));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(reports.empty());
}

// A bridge whose certificate does not verify against the bridge roots with its own id as the common
// name could never be paired with: the search leaves it out and says why, and pins nothing.
struct Presented {
    const char* name;
    const char* certificate;
    const char* why;  // empty: the bridge is reported
};

void PrintTo(const Presented& row, std::ostream* out) { *out << row.name; }

class BridgeSearcherCertificateTest : public BridgeSearcherTest, public ::testing::WithParamInterface<Presented> {};

TEST_P(BridgeSearcherCertificateTest, OnlyABridgeWhoseCertificateVerifiesIsReported) {
    // A simulator of its own: no TLS session of another test is resumed.
    const auto sim = corvane::test::SimBridge::Fresh("one-area.json");
    ASSERT_TRUE(sim->Started());
    ASSERT_EQ(
        sim->Control("POST", "/control/certificate", std::string(R"({"name":")") + GetParam().certificate + "\"}"),
        200);
    corvane::test::LogSinkCapture log;
    mdnsGate = std::make_shared<Gate>(qirsdk::test::Results{SimResult(sim->Address())}, true);
    auto searcher = std::make_shared<BridgeSearcher>(settings, http);
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(WaitForReports(1));
    const std::string why = GetParam().why;
    if (why.empty()) {
        ASSERT_EQ(reports[0]->size(), 1u);
        EXPECT_NE(reports[0]->front()->GetCertificate(), "");
        EXPECT_FALSE(log.contains("left out of the search"));
        return;
    }
    EXPECT_TRUE(reports[0]->empty());
    EXPECT_TRUE(log.contains(std::string("BridgeSearcher: bridge ") + corvane::test::simBridgeId + " at 127.0.0.1 " +
                             "left out of the search: its certificate could not be verified"))
        << ::testing::PrintToString(log.all());
    EXPECT_TRUE(log.contains("verification result: " + why)) << ::testing::PrintToString(log.all());
}

INSTANTIATE_TEST_SUITE_P(Certificates, BridgeSearcherCertificateTest,
                         ::testing::Values(Presented{"Good", "good", ""},
                                           Presented{"Expired", "expired", "certificate has expired"},
                                           Presented{"SelfSigned", "selfsigned", "self-signed certificate"},
                                           Presented{"WrongCommonName", "wrongcn", "hostname mismatch"},
                                           Presented{"CommonNameInUpperCase", "upper", "hostname mismatch"}),
                         [](const ::testing::TestParamInfo<Presented>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirstream

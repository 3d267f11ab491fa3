#include "BridgeSimSupport.h"
#include "common/log/LogSinkCapture.h"

#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "qirsdk/core/DiscoveryFakes.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/BridgeSearcher.h"
#include "qirstream/bridge/HttpClient.h"
#include "support/execution/ProviderOverride.h"

#include <gtest/gtest.h>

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

#include "BridgeSimSupport.h"

#include "qirsdk/core/BridgeDiscoveryMethodFactory.h"
#include "qirsdk/core/DiscoveryFakes.h"
#include "qirstream/bridge/BridgeSearcher.h"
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
    mdnsGate = std::make_shared<Gate>(
        qirsdk::test::Results{std::make_shared<BridgeDiscoveryResult>(sim.Address())}, true);
    auto searcher = std::make_shared<BridgeSearcher>(settings);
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
}

TEST_F(BridgeSearcherTest, ScanFlagAddsTheIpScanAndASecondStartIsIgnored) {
    auto searcher = std::make_shared<BridgeSearcher>(settings);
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
    auto searcher = std::make_shared<BridgeSearcher>(settings);
    mdnsGate = std::make_shared<Gate>();  // held open until released
    searcher->SearchNew(Recorder());
    ASSERT_TRUE(mdnsGate->wait_armed());
    const auto result = std::make_shared<BridgeDiscoveryResult>("ID1", "127.0.0.1:1", "1.62.0", "KWZ002", "Name",
                                                                "1962097030", true);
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
    EXPECT_EQ(bridge.GetId(), "ID1");
    EXPECT_EQ(bridge.GetIpAddress(), "127.0.0.1");
    EXPECT_EQ(bridge.GetSslPort(), "1");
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
    auto searcher = std::make_shared<BridgeSearcher>(settings);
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

}  // namespace
}  // namespace qirstream

#include "DiscoveryFakes.h"
#include "tests/support/log/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qirsdk::test {
namespace {

using Code = BridgeDiscoveryReturnCode;

class MethodBaseTest : public ::testing::Test {
protected:
    std::shared_ptr<Gate> gate = std::make_shared<Gate>(Results{bridge("10.0.0.2", "A"), bridge("10.0.0.2", "B")});
    std::unique_ptr<GateMethod> method = std::make_unique<GateMethod>(gate);
    std::shared_ptr<RecordingCallback> first = std::make_shared<RecordingCallback>();
    std::shared_ptr<RecordingCallback> second = std::make_shared<RecordingCallback>();
};

TEST_F(MethodBaseTest, FinishedSearchReportsTaskResultsOnceOnDispatcher) {
    method->search(first);
    ASSERT_TRUE(gate->wait_armed());
    EXPECT_TRUE(method->is_searching());

    gate->release();
    ASSERT_TRUE(first->deliveries.wait_for(1));
    flush_dispatcher();
    const auto deliveries = first->deliveries.snapshot();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].code, Code::SUCCESS);
    EXPECT_EQ(deliveries[0].results, gate->results);  // same records, order and duplicates kept
    EXPECT_EQ(deliveries[0].thread_name, "dispatcher-1");
    EXPECT_FALSE(method->is_searching());
}

TEST_F(MethodBaseTest, EmptyCallbackChangesNothing) {
    {
        // The warning is the wrapper's: a file log that lets only that component through has it.
        support::log::testing::LogRecorder recorder(2, support::log::component_mask_bit(support::log::Component::Wrapper));
        method->search(nullptr);
        const auto lines = recorder.file_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, "BridgeDiscoveryMethodBase: no callback defined ");
        EXPECT_EQ(lines[0].level, support::log::LogLevel::Warning);
        EXPECT_EQ(lines[0].component_bit, support::log::component_mask_bit(support::log::Component::Wrapper));
    }
    EXPECT_FALSE(method->is_searching());
    EXPECT_FALSE(gate->wait_armed(std::chrono::seconds(0)));

    method->search(first);
    EXPECT_TRUE(gate->wait_armed());
}

TEST_F(MethodBaseTest, SecondSearchIsBusyAndStopReportsToLatestCallback) {
    method->search(first);
    ASSERT_TRUE(gate->wait_armed());
    method->search(second);
    ASSERT_TRUE(second->deliveries.wait_for(1));
    EXPECT_EQ(second->deliveries.snapshot()[0].code, Code::BUSY);
    EXPECT_TRUE(second->deliveries.snapshot()[0].results.empty());
    EXPECT_TRUE(method->is_searching());

    method->stop();
    EXPECT_FALSE(method->is_searching());
    EXPECT_EQ(gate->stop_count(), 1);
    gate->release();  // a completion after the stop is not reported
    ASSERT_TRUE(second->deliveries.wait_for(2));
    flush_dispatcher();
    EXPECT_EQ(second->deliveries.snapshot()[1].code, Code::STOPPED);
    EXPECT_EQ(second->deliveries.snapshot()[1].results, gate->results);
    EXPECT_EQ(first->deliveries.size(), 0u);
}

TEST_F(MethodBaseTest, OneSearchPerObjectAndStopWithoutRunningSearchIsSilent) {
    method->stop();
    method = std::make_unique<GateMethod>(std::make_shared<Gate>(Results{}, true));
    method->search(first);
    ASSERT_TRUE(first->deliveries.wait_for(1));
    method->stop();
    method->stop();
    method->search(second);
    ASSERT_TRUE(second->deliveries.wait_for(1));
    flush_dispatcher();
    EXPECT_EQ(first->deliveries.size(), 1u);
    EXPECT_EQ(first->deliveries.snapshot()[0].code, Code::SUCCESS);
    EXPECT_EQ(second->deliveries.size(), 1u);
    EXPECT_EQ(second->deliveries.snapshot()[0].code, Code::BUSY);
}

TEST_F(MethodBaseTest, RefusedStartReportsBusy) {
    GateMethod refusing(gate, BridgeDiscoveryClassType::UPNP, true);
    refusing.search(first);
    ASSERT_TRUE(first->deliveries.wait_for(1));
    EXPECT_EQ(first->deliveries.snapshot()[0].code, Code::BUSY);
    EXPECT_FALSE(refusing.is_searching());
}

TEST_F(MethodBaseTest, DestructionDuringSearchReportsStoppedBeforeReturning) {
    method->search(first);
    ASSERT_TRUE(gate->wait_armed());
    method.reset();
    const auto deliveries = first->deliveries.snapshot();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].code, Code::STOPPED);
}

// Searches arriving from another thread while the search is stopped: every request is answered
// exactly once, plus one stop report, and the stop report never reads a callback being replaced.
TEST_F(MethodBaseTest, StopRacingSearchesAnswersEveryRequestOnce) {
    method->search(first);
    ASSERT_TRUE(gate->wait_armed());
    auto racing = std::make_shared<RecordingCallback>();
    std::atomic<bool> go{false};
    constexpr int racing_searches = 200;
    std::thread searcher([&] {
        while (!go) {
        }
        for (int i = 0; i < racing_searches; ++i) {
            method->search(racing);
        }
    });
    go = true;
    method->stop();
    searcher.join();
    ASSERT_TRUE(racing->deliveries.wait_for(racing_searches));
    flush_dispatcher();
    const std::size_t stop_reports = first->deliveries.size() + racing->deliveries.size() - racing_searches;
    EXPECT_EQ(stop_reports, 1u);
}

}  // namespace
}  // namespace qirsdk::test

#include "support/execution/RepetitiveTask.h"

#include "ExecutionTestSupport.h"
#include "support/execution/QueueExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>

namespace {

using namespace execution_test;
using support::OperationalQueue;
using support::QueueExecutor;
using support::RepetitiveTask;
using support::ThreadPool;
using Type = support::Executor::OperationType;

class RepetitiveTaskTest : public ::testing::Test {
protected:
    std::shared_ptr<OperationalQueue> queue =
        std::make_shared<OperationalQueue>(std::make_shared<ThreadPool>(1, false, "rep-test"));
    QueueExecutor executor{queue};
};

TEST_F(RepetitiveTaskTest, RepeatsUntilTheExecutorIsShutDownAndLetsOtherWorkIn) {
    std::atomic<int> runs{0};
    std::promise<void> other_ran;
    QueueExecutor other(queue);
    RepetitiveTask repetition(&executor, [&] {
        if (++runs == 3) {
            other.execute([&] { other_ran.set_value(); }, Type::Cancelable);
        }
    });
    executor.execute(repetition, Type::Cancelable);
    ASSERT_EQ(std::future_status::ready, other_ran.get_future().wait_for(patience))
        << "each repetition is queued behind other work";
    executor.shutdown();
    const int after_shutdown = runs;
    other.execute([] {}, Type::Cancelable).wait();
    EXPECT_GE(after_shutdown, 3);
    EXPECT_EQ(after_shutdown, runs);
}

TEST_F(RepetitiveTaskTest, AThrowingTaskEndsTheRepetition) {
    std::atomic<int> runs{0};
    std::function<void()> first = RepetitiveTask(&executor, [&] {
        if (++runs == 2) {
            throw std::runtime_error("stop repeating");
        }
    });
    executor.execute(first, Type::Cancelable);
    // The second run throws and posts nothing, so the executor runs dry.
    while (runs < 2) {
        executor.wait();
    }
    executor.wait();
    EXPECT_EQ(2, runs);
}

}  // namespace

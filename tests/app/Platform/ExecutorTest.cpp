#include "Source/Platform/Executor.h"
#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Main-thread work records what ran, in order; only the test thread runs passes.
class RecordingAction : public Util::IExecute {
public:
    RecordingAction(std::vector<std::string>& record, std::string name) : record(record), name(std::move(name)) {}
    void Execute() override { record.push_back(name); }

private:
    std::vector<std::string>& record;
    std::string name;
};

TEST(Executor, ActionsRunBeforeFunctionsEachInQueuingOrder) {
    Util::Executor executor;
    std::vector<std::string> ran;
    executor.QueueTask([&ran] { ran.push_back("function 1"); });
    executor.QueueExecute(std::make_shared<RecordingAction>(ran, "action 1"));
    executor.QueueTask([&ran] { ran.push_back("function 2"); });
    executor.QueueExecute(std::make_shared<RecordingAction>(ran, "action 2"));
    EXPECT_TRUE(ran.empty()) << "nothing runs before the pass";

    executor.RunMainThreadTasks();
    EXPECT_EQ(ran, (std::vector<std::string>{"action 1", "action 2", "function 1", "function 2"}));

    ran.clear();
    executor.RunMainThreadTasks();
    EXPECT_TRUE(ran.empty()) << "a pass with nothing queued does nothing";
}

TEST(Executor, WorkQueuedDuringAPassRunsInTheNextPass) {
    Util::Executor executor;
    std::vector<std::string> ran;
    executor.QueueTask([&] {
        ran.push_back("first");
        executor.QueueTask([&ran] { ran.push_back("queued by first"); });
        executor.QueueExecute(std::make_shared<RecordingAction>(ran, "action queued by first"));
    });
    executor.RunMainThreadTasks();
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    executor.RunMainThreadTasks();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "action queued by first", "queued by first"}));
}

TEST(Executor, AnExceptionLeavesThePassAndDropsItsRest) {
    Util::Executor executor;
    std::vector<std::string> ran;
    executor.QueueTask([] { throw std::runtime_error("task failed"); });
    executor.QueueTask([&ran] { ran.push_back("dropped"); });
    EXPECT_THROW(executor.RunMainThreadTasks(), std::runtime_error);
    executor.RunMainThreadTasks();
    EXPECT_TRUE(ran.empty());
}

TEST(Executor, MainThreadQueuesTakeWorkFromManyThreads) {
    Util::Executor executor;
    constexpr int producers = 4;
    constexpr int perProducer = 2000;
    std::atomic<int> ranCount{0};
    std::vector<std::thread> threads;
    std::atomic<bool> producing{true};
    for (int producer = 0; producer < producers; ++producer) {
        threads.emplace_back([&executor, &ranCount] {
            for (int item = 0; item < perProducer; ++item) {
                executor.QueueTask([&ranCount] { ranCount.fetch_add(1, std::memory_order_relaxed); });
            }
        });
    }
    // Passes run while the producers queue, as the update tick does.
    std::thread joiner([&threads, &producing] {
        for (std::thread& thread : threads) {
            thread.join();
        }
        producing = false;
    });
    while (producing) {
        executor.RunMainThreadTasks();
    }
    joiner.join();
    executor.RunMainThreadTasks();
    EXPECT_EQ(ranCount.load(), producers * perProducer);
}

TEST(ExecutorWorker, RunsOneFunctionAtATimeInQueueOrderOnItsNamedThread) {
    Util::Executor executor;
    constexpr int producers = 2;
    constexpr int perProducer = 1000;
    std::mutex orderMutex;
    std::vector<std::pair<int, int>> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::string workerName;
    std::promise<void> done;

    std::latch start(producers);
    std::vector<std::thread> threads;
    for (int producer = 0; producer < producers; ++producer) {
        threads.emplace_back([&, producer] {
            start.arrive_and_wait();
            for (int item = 0; item < perProducer; ++item) {
                executor.QueueAsyncTask([&, producer, item] {
                    if (running.fetch_add(1) != 0) {
                        overlapped = true;
                    }
                    {
                        std::lock_guard<std::mutex> lock(orderMutex);
                        order.emplace_back(producer, item);
                    }
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    executor.QueueAsyncTask([&] {
        std::ifstream comm("/proc/thread-self/comm");
        std::getline(comm, workerName);
        done.set_value();
    });
    done.get_future().wait();

    EXPECT_FALSE(overlapped);
    EXPECT_EQ(workerName, "Executor");
    ASSERT_EQ(order.size(), static_cast<std::size_t>(producers * perProducer));
    std::vector<int> next(producers, 0);
    for (const auto& [producer, item] : order) {
        EXPECT_EQ(item, next[producer]) << "producer " << producer;
        next[producer] = item + 1;
    }
}

TEST(ExecutorWorker, AFunctionQueuedByAFunctionRunsAfterItReturns) {
    Util::Executor executor;
    std::atomic<bool> firstReturned{false};
    std::promise<bool> secondSaw;
    executor.QueueAsyncTask([&] {
        executor.QueueAsyncTask([&] { secondSaw.set_value(firstReturned.load()); });
        std::this_thread::yield();
        firstReturned = true;
    });
    EXPECT_TRUE(secondSaw.get_future().get());
}

// Waits until the thread `id` (once known) of this process is asleep in the kernel.
bool WaitUntilThreadSleeps(const std::atomic<pid_t>& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (id.load() != 0) {
            std::ifstream stat("/proc/self/task/" + std::to_string(id.load()) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t afterName = text.rfind(')');
            if (afterName != std::string::npos && afterName + 2 < text.size() && text[afterName + 2] == 'S') {
                return true;
            }
        }
        std::this_thread::yield();
    }
    return false;
}

TEST(ExecutorWorker, DestructionWaitsForTheRunningFunctionAndDropsTheRest) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> runningFinished{false};
    std::atomic<bool> queuedRan{false};
    std::vector<std::string> mainThreadRan;
    auto pendingAction = std::make_shared<RecordingAction>(mainThreadRan, "never");
    std::weak_ptr<RecordingAction> pendingActionAlive = pendingAction;

    auto executor = std::make_unique<Util::Executor>();
    executor->QueueAsyncTask([&] {
        started.set_value();
        released.wait();
        runningFinished = true;
    });
    executor->QueueAsyncTask([&] { queuedRan = true; });
    executor->QueueExecute(pendingAction);
    executor->QueueTask([&mainThreadRan] { mainThreadRan.push_back("never either"); });
    pendingAction.reset();
    started.get_future().wait();

    std::atomic<bool> destroyed{false};
    std::atomic<pid_t> destroyerId{0};
    std::thread destroyer([&] {
        destroyerId = gettid();
        executor.reset();
        destroyed = true;
    });
    // The destructor sets the stop request and then sleeps in the join: release the running
    // function only once the destroying thread sleeps there.
    EXPECT_TRUE(WaitUntilThreadSleeps(destroyerId));
    EXPECT_FALSE(destroyed.load());
    release.set_value();
    destroyer.join();

    EXPECT_TRUE(runningFinished.load());
    EXPECT_FALSE(queuedRan.load());
    EXPECT_TRUE(mainThreadRan.empty());
    EXPECT_TRUE(pendingActionAlive.expired()) << "queued actions are released with the executor";
}

// Reports the thread that released it.
struct ReleaseProbe {
    explicit ReleaseProbe(std::shared_ptr<std::promise<std::thread::id>> releasedOn) : releasedOn(std::move(releasedOn)) {}
    ~ReleaseProbe() { releasedOn->set_value(std::this_thread::get_id()); }
    std::shared_ptr<std::promise<std::thread::id>> releasedOn;
};

// A background function that owns the executor may end up holding its last reference: the executor
// is then destroyed on its own worker, which must neither wait for itself nor cut the function short.
TEST(ExecutorWorker, TheLastReferenceMayBeReleasedByOneOfItsOwnFunctions) {
    for (const bool releasedInBody : {true, false}) {
        SCOPED_TRACE(releasedInBody ? "released while the function runs" : "released with the finished function");
        auto executor = std::make_shared<Util::Executor>();
        const std::weak_ptr<Util::Executor> weak = executor;
        std::promise<void> gate;
        auto releasedOn = std::make_shared<std::promise<std::thread::id>>();
        std::future<std::thread::id> released = releasedOn->get_future();
        auto bodyEnd = std::make_shared<std::promise<bool>>();
        std::future<bool> executorGoneAtBodyEnd = bodyEnd->get_future();

        executor->QueueAsyncTask([opened = gate.get_future().share()] { opened.wait(); });
        executor->QueueAsyncTask([owner = executor, releasedInBody, bodyEnd, weak]() mutable {
            if (releasedInBody) {
                owner.reset();
            }
            bodyEnd->set_value(weak.expired());
        });
        // Still queued when the executor goes: dropped by its destructor.
        executor->QueueAsyncTask([probe = std::make_shared<ReleaseProbe>(releasedOn)] {});
        executor.reset();
        EXPECT_FALSE(weak.expired()) << "the queued function holds it";
        gate.set_value();

        ASSERT_EQ(released.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_NE(released.get(), std::this_thread::get_id()) << "destroyed on the worker";
        EXPECT_TRUE(weak.expired());
        ASSERT_EQ(executorGoneAtBodyEnd.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(executorGoneAtBodyEnd.get(), releasedInBody) << "the function runs to its end";
    }
}

}  // namespace

namespace {

// A function that throws would end the program from the worker thread (std::terminate): the
// exception is logged, and the functions queued after it still run.
TEST(ExecutorWorker, AnExceptionIsLoggedAndTheWorkerGoesOn) {
    corvane::test::ScratchFolder folder;
    corvane::test::AppLogSession log(folder.path());
    std::promise<std::vector<std::string>> done;
    {
        Util::Executor executor;
        auto ran = std::make_shared<std::vector<std::string>>();
        executor.QueueAsyncTask([] { throw std::runtime_error("model input too large"); });
        executor.QueueAsyncTask([] { throw 42; });
        executor.QueueAsyncTask([ran, &done] {
            ran->push_back("after");
            done.set_value(*ran);
        });
        auto future = done.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(future.get(), (std::vector<std::string>{"after"}));
    }
    const std::string text = corvane::test::ScratchFolder::read(folder / "log.txt");
    EXPECT_NE(text.find("[Executor] A background task failed: model input too large"), std::string::npos) << text;
    EXPECT_NE(text.find("[Executor] A background task failed with an unknown exception"), std::string::npos) << text;
}

}  // namespace

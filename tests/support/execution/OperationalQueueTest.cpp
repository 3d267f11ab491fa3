#include "support/execution/OperationalQueue.h"

#include "ExecutionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace execution_test;
using support::OperationalQueue;
using support::ThreadPool;

class OperationalQueueTest : public ::testing::Test {
protected:
    std::shared_ptr<ThreadPool> pool = std::make_shared<ThreadPool>(2, false, "oq-test");
    std::unique_ptr<OperationalQueue> queue = std::make_unique<OperationalQueue>(pool);

    OperationalQueue::Ticket schedule(std::function<void()> function) {
        auto ticket = queue->create_ticket(std::move(function));
        queue->schedule_ticket(ticket);
        return ticket;
    }

    // Schedules a ticket that blocks the queue until the returned gate opens.
    OperationalQueue::Ticket block_queue(Gate& started, Gate& release) {
        auto ticket = schedule([&] {
            started.open();
            release.wait();
        });
        EXPECT_TRUE(started.wait());
        return ticket;
    }
};

TEST_F(OperationalQueueTest, TicketsRunOneAtATimeInSchedulingOrderFromSeveralThreads) {
    Journal journal;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    Gate started, release;
    block_queue(started, release);
    const auto record = [&](const std::string& name) {
        return [&, name] {
            if (inside.fetch_add(1) != 0) {
                overlapped = true;
            }
            std::this_thread::sleep_for(1ms);
            journal.add(name);
            inside.fetch_sub(1);
        };
    };
    // Scheduled in the order A, B, C from three threads, one after the other.
    for (const char* name : {"A", "B", "C"}) {
        std::thread([&, name] { schedule(record(name)); }).join();
    }
    release.open();
    EXPECT_TRUE(journal.wait_for_size(3));
    // The tickets use this frame's locals: they have all run before it ends, however slow the machine.
    queue->wait_ticket(schedule([] {}));
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(overlapped);
}

TEST_F(OperationalQueueTest, TicketRunsOnlyOnceScheduledAndOnlyOnce) {
    std::atomic<int> runs{0};
    auto never = queue->create_ticket([&] { runs += 100; });
    auto ticket = queue->create_ticket([&] { runs += 1; });
    queue->schedule_ticket(ticket);
    queue->schedule_ticket(ticket);
    queue->wait_ticket(ticket);
    queue->schedule_ticket(ticket);  // finished: nothing happens
    auto cancelled = queue->create_ticket([&] { runs += 1000; });
    queue->cancel_ticket(cancelled);
    queue->schedule_ticket(cancelled);
    queue->wait_ticket(schedule([] {}));

    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(queue->has_ticket(never));
    EXPECT_FALSE(queue->has_ticket(ticket));
    EXPECT_FALSE(queue->has_ticket(cancelled));
    EXPECT_EQ(queue->ticket_count(), 1u);
}

TEST_F(OperationalQueueTest, CancellingAPendingTicketDropsItAndReleasesItsWaiter) {
    Gate started, release;
    block_queue(started, release);
    std::atomic<bool> ran{false};
    auto ticket = schedule([&] { ran = true; });
    auto waiter = std::async(std::launch::async, [&] { queue->wait_ticket(ticket); });
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);

    queue->cancel_ticket(ticket);

    EXPECT_EQ(waiter.wait_for(patience), std::future_status::ready);
    release.open();
    queue->wait_ticket(schedule([] {}));
    EXPECT_FALSE(ran);
}

TEST_F(OperationalQueueTest, CancellingARunningTicketWaitsForItFromOutsideAndNotFromInside) {
    Gate started, release;
    std::atomic<bool> finished{false};
    std::atomic<bool> self_cancel_returned{false};
    OperationalQueue::Ticket self;
    auto ticket = queue->create_ticket([&] {
        queue->cancel_ticket(self);  // from inside itself: returns at once
        self_cancel_returned = true;
        started.open();
        release.wait();
        finished = true;
    });
    self = ticket;
    queue->schedule_ticket(ticket);
    ASSERT_TRUE(started.wait());
    EXPECT_TRUE(self_cancel_returned);

    auto canceller = std::async(std::launch::async, [&] { queue->cancel_ticket(ticket); });
    EXPECT_EQ(canceller.wait_for(50ms), std::future_status::timeout);
    release.open();
    EXPECT_EQ(canceller.wait_for(patience), std::future_status::ready);
    EXPECT_TRUE(finished);
}

TEST_F(OperationalQueueTest, WaitingForATicketThatIsNotLiveReturnsAtOnce) {
    auto finished = schedule([] {});
    queue->wait_ticket(finished);
    auto cancelled = queue->create_ticket([] {});
    queue->cancel_ticket(cancelled);
    OperationalQueue other(pool);
    auto foreign = other.create_ticket([] {});

    queue->wait_ticket(finished);
    queue->wait_ticket(cancelled);
    queue->wait_ticket(nullptr);
    queue->wait_ticket(foreign);  // never made on this queue
    queue->cancel_ticket(foreign);
    EXPECT_TRUE(other.has_ticket(foreign));
}

TEST_F(OperationalQueueTest, WaitingFromTheQueuesOwnThreadRunsThePendingTicketsInline) {
    Journal journal;
    std::thread::id a_thread;
    std::thread::id b_thread;
    OperationalQueue::Ticket a, b;
    Gate a_started, schedule_rest;
    a = queue->create_ticket([&] {
        a_thread = std::this_thread::get_id();
        a_started.open();
        schedule_rest.wait();
        queue->wait_ticket(a);  // itself: at once
        queue->wait_ticket(b);
        journal.add("A resumed");
    });
    queue->schedule_ticket(a);
    ASSERT_TRUE(a_started.wait());
    schedule([&] { journal.add("C"); });
    b = schedule([&] {
        b_thread = std::this_thread::get_id();
        journal.add("B");
    });
    schedule([&] { journal.add("D"); });
    schedule_rest.open();

    ASSERT_TRUE(journal.wait_for_size(4));
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"C", "B", "A resumed", "D"}));
    EXPECT_EQ(a_thread, b_thread);
}

TEST_F(OperationalQueueTest, InlineWaitForAnUnscheduledTicketRunsItOnceAnotherThreadSchedulesIt) {
    Journal journal;
    auto later = queue->create_ticket([&] { journal.add("later"); });
    Gate waiting;
    auto outer = schedule([&] {
        waiting.open();
        queue->wait_ticket(later);
        journal.add("outer resumed");
    });
    ASSERT_TRUE(waiting.wait());
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(journal.get().empty());

    queue->schedule_ticket(later);
    queue->wait_ticket(outer);
    EXPECT_EQ(journal.get(), (std::vector<std::string>{"later", "outer resumed"}));
}

TEST_F(OperationalQueueTest, ProcessUntilRunsInlineOnlyOnTheQueuesThread) {
    std::atomic<bool> predicate_called{false};
    EXPECT_FALSE(queue->process_until([&] {
        predicate_called = true;
        return true;
    }));
    EXPECT_FALSE(predicate_called);

    std::atomic<int> runs{0};
    std::atomic<bool> inline_result{false};
    Gate go;
    auto outer = schedule([&] {
        go.wait();
        inline_result = queue->process_until([&] { return runs == 2; });
    });
    schedule([&] { ++runs; });
    schedule([&] { ++runs; });
    std::atomic<bool> third_ran_inline{false};
    schedule([&] { third_ran_inline = runs == 2 && queue->has_ticket(outer); });
    go.open();
    queue->wait_ticket(outer);
    EXPECT_TRUE(inline_result);
    queue->wait_ticket(schedule([] {}));
    EXPECT_FALSE(third_ran_inline);  // the outer ticket had returned before the third ran
}

TEST_F(OperationalQueueTest, OnlyTheWorkerRunningTheLoopIsTheProcessingThread) {
    EXPECT_FALSE(queue->is_processing_thread());
    std::atomic<bool> in_ticket{false};
    std::atomic<bool> in_inline_ticket{false};
    std::atomic<bool> on_other_thread{true};
    Gate go;
    auto outer = schedule([&] {
        go.wait();
        in_ticket = queue->is_processing_thread();
        std::thread([&] { on_other_thread = queue->is_processing_thread(); }).join();
        // A ticket run inline for a waiter on the queue's own thread.
        queue->wait_ticket(schedule([&] { in_inline_ticket = queue->is_processing_thread(); }));
    });
    go.open();
    queue->wait_ticket(outer);
    EXPECT_TRUE(in_ticket);
    EXPECT_TRUE(in_inline_ticket);
    EXPECT_FALSE(on_other_thread);
    EXPECT_FALSE(queue->is_processing_thread());
    // Once the loop has given its worker back, that worker is no longer the queue's.
    std::atomic<bool> worker_after_loop{true};
    auto later = pool->add_task([&] { worker_after_loop = queue->is_processing_thread(); });
    later.wait();
    EXPECT_FALSE(worker_after_loop);
}

TEST_F(OperationalQueueTest, AThrowingTicketFinishesAndTheNextOneRuns) {
    auto throwing = schedule([] { throw std::runtime_error("boom"); });
    std::atomic<bool> next_ran{false};
    auto next = schedule([&] { next_ran = true; });
    queue->wait_ticket(throwing);
    queue->wait_ticket(next);
    EXPECT_TRUE(next_ran);
    EXPECT_EQ(queue->ticket_count(), 0u);
}

TEST_F(OperationalQueueTest, OutsideWaitersReturnOnlyForTheirOwnTicketAndAfterItsWorkIsGone) {
    Gate started, release, first_release;
    block_queue(started, release);
    auto first_token = std::make_shared<int>(1);
    auto second_token = std::make_shared<int>(2);
    Gate first_started;
    auto first = schedule([&, token = first_token] {
        first_started.open();
        first_release.wait();
    });
    auto second = schedule([token = second_token] {});
    const auto wait_then_check_gone = [this](OperationalQueue::Ticket ticket, std::weak_ptr<int> token) {
        return std::async(std::launch::async, [this, ticket, token] {
            queue->wait_ticket(ticket);
            return token.expired();
        });
    };
    auto first_waiter = wait_then_check_gone(first, first_token);
    auto second_waiter = wait_then_check_gone(second, second_token);
    first_token.reset();
    second_token.reset();
    EXPECT_EQ(first_waiter.wait_for(30ms), std::future_status::timeout);

    // The blocking ticket finishing must not release the waiters of the tickets behind it.
    release.open();
    ASSERT_TRUE(first_started.wait());
    EXPECT_EQ(first_waiter.wait_for(30ms), std::future_status::timeout);
    EXPECT_EQ(second_waiter.wait_for(1ms), std::future_status::timeout);

    first_release.open();
    ASSERT_EQ(first_waiter.wait_for(patience), std::future_status::ready);
    ASSERT_EQ(second_waiter.wait_for(patience), std::future_status::ready);
    EXPECT_TRUE(first_waiter.get());
    EXPECT_TRUE(second_waiter.get());
}

TEST_F(OperationalQueueTest, ManyThreadsSchedulingAndWaitingAtOnceAllReturnAfterTheirWork) {
    constexpr int threads = 4;
    constexpr int per_thread = 300;
    std::atomic<int> ran{0};
    std::atomic<int> early_returns{0};
    std::vector<std::future<void>> producers;
    for (int t = 0; t < threads; ++t) {
        producers.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < per_thread; ++i) {
                auto done = std::make_shared<std::atomic<bool>>(false);
                auto ticket = schedule([done, &ran] {
                    ran.fetch_add(1);
                    done->store(true);
                });
                if (i % 3 == 0) {
                    queue->cancel_ticket(ticket);
                    continue;  // may have run already or never will; either way the wait returns
                }
                queue->wait_ticket(ticket);
                if (!done->load()) {
                    early_returns.fetch_add(1);
                }
            }
        }));
    }
    for (auto& producer : producers) {
        ASSERT_EQ(producer.wait_for(patience), std::future_status::ready);
    }
    EXPECT_EQ(early_returns, 0);
    EXPECT_GE(ran, threads * per_thread * 2 / 3);
    EXPECT_EQ(queue->ticket_count(), 0u);
}

TEST(OperationalQueueLoop, AnIdleQueueGivesItsWorkerBackAndRestartsOnTheNextTicket) {
    auto pool = std::make_shared<ThreadPool>(1, false, "oq-one");
    OperationalQueue queue(pool);
    auto first = queue.create_ticket([] {});
    queue.schedule_ticket(first);
    queue.wait_ticket(first);
    // The only worker is free again: a plain pool task runs.
    auto plain = pool->add_task([] { return 7; });
    ASSERT_EQ(plain.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(plain.get(), 7);

    std::atomic<bool> second_ran{false};
    auto second = queue.create_ticket([&] { second_ran = true; });
    queue.schedule_ticket(second);
    queue.wait_ticket(second);
    EXPECT_TRUE(second_ran);
}

TEST(OperationalQueueLoop, TheTickKeepsComingWhileOneWorkerCarriesALongRunOfTickets) {
    auto pool = std::make_shared<ThreadPool>(1, false, "oq-tick");
    pool->set_tick_interval(20ms);
    Journal ticks;
    auto subscription = pool->connect_tick([&] { ticks.add("tick"); });
    std::atomic<bool> stop{false};
    std::function<void()> step;
    OperationalQueue queue(pool);  // destroyed first: waits for the step in progress
    // One ticket that keeps re-scheduling the next one: the single worker never becomes idle.
    step = [&] {
        std::this_thread::sleep_for(2ms);
        if (!stop) {
            queue.schedule_ticket(queue.create_ticket(step));
        }
    };
    queue.schedule_ticket(queue.create_ticket(step));
    EXPECT_TRUE(ticks.wait_for_size(3));
    stop = true;
    subscription = support::Subscription();
}

TEST(OperationalQueueDestruction, WaitsForTheRunningTicketDropsThePendingOnesAndReleasesTheirWaiters) {
    auto pool = std::make_shared<ThreadPool>(1, false, "oq-destroy");
    auto queue = std::make_unique<OperationalQueue>(pool);
    Gate started, release;
    std::atomic<bool> running_finished{false};
    std::atomic<bool> pending_ran{false};
    auto running = queue->create_ticket([&] {
        started.open();
        release.wait();
        std::this_thread::sleep_for(20ms);
        running_finished = true;
    });
    queue->schedule_ticket(running);
    ASSERT_TRUE(started.wait());
    auto pending = queue->create_ticket([&] { pending_ran = true; });
    queue->schedule_ticket(pending);
    auto unscheduled = queue->create_ticket([&] { pending_ran = true; });

    // Waiters on abandoned tickets hold the queue's pointer only for the lookup; they must be
    // released by the destruction instead of blocking for good.
    OperationalQueue* raw = queue.get();
    Gate pending_waiting, unscheduled_waiting;
    auto pending_waiter = std::async(std::launch::async, [&, raw, pending] {
        pending_waiting.open();
        raw->wait_ticket(pending);
    });
    auto unscheduled_waiter = std::async(std::launch::async, [&, raw, unscheduled] {
        unscheduled_waiting.open();
        raw->wait_ticket(unscheduled);
    });
    ASSERT_TRUE(pending_waiting.wait());
    ASSERT_TRUE(unscheduled_waiting.wait());
    std::this_thread::sleep_for(50ms);  // both are inside their wait by now

    // The destruction must have closed the queue before the running ticket ends, or the loop would
    // rightly go on to the pending ticket: wait until the destroyer is about to start, then give it
    // time to get inside.
    Gate destroying;
    auto destroyer = std::async(std::launch::async, [&] {
        destroying.open();
        queue.reset();
    });
    ASSERT_TRUE(destroying.wait());
    EXPECT_EQ(destroyer.wait_for(50ms), std::future_status::timeout);
    release.open();
    ASSERT_EQ(destroyer.wait_for(patience), std::future_status::ready);
    EXPECT_TRUE(running_finished);
    EXPECT_EQ(pending_waiter.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(unscheduled_waiter.wait_for(patience), std::future_status::ready);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(pending_ran);
}

TEST(OperationalQueueDestruction, FromInsideItsOwnTicketClosesTheQueueWithoutDeadlock) {
    auto pool = std::make_shared<ThreadPool>(1, false, "oq-self");
    auto* queue = new OperationalQueue(pool);
    std::atomic<bool> pending_ran{false};
    Gate all_scheduled, destroyed;
    auto self = queue->create_ticket([&] {
        all_scheduled.wait();  // this thread must be done with the queue before it goes
        delete queue;
        destroyed.open();
    });
    queue->schedule_ticket(queue->create_ticket([] {}));
    queue->schedule_ticket(self);
    queue->schedule_ticket(queue->create_ticket([&] { pending_ran = true; }));
    all_scheduled.open();
    ASSERT_TRUE(destroyed.wait());
    // The worker is free again once the destroying ticket has returned.
    auto plain = pool->add_task([] {});
    EXPECT_EQ(plain.wait_for(patience), std::future_status::ready);
    EXPECT_FALSE(pending_ran);
}

TEST(OperationalQueueDefaults, ADefaultQueueRunsOnTheGlobalPool) {
    OperationalQueue queue;
    std::string name;
    auto ticket = queue.create_ticket([&] { name = current_thread_name(); });
    queue.schedule_ticket(ticket);
    queue.wait_ticket(ticket);
    EXPECT_EQ(name.rfind("global-tp-", 0), 0u) << name;
}

}  // namespace

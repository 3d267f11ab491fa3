#pragma once

#include "support/execution/DefaultThreadPool.h"
#include "support/threads/ThreadPool.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace support {

// A serial work queue without a thread of its own: its tickets run one at a time, in the order
// they were scheduled, on a worker borrowed from a thread pool for as long as the queue has work.
// Waiting for a ticket (or `process_until`) on the queue's own thread runs the pending tickets
// inline there, so work on the queue can wait for other work on it without deadlocking.
class OperationalQueue {
public:
    // A ticket's identity; an empty pointer stands for no ticket.
    class _TicketHandle {};
    using Ticket = std::shared_ptr<_TicketHandle>;

    // Runs on the process-wide "global-tp" pool.
    OperationalQueue();
    // The pool must not be empty.
    explicit OperationalQueue(std::shared_ptr<ThreadPool> thread_pool);
    OperationalQueue(const OperationalQueue&) = delete;
    OperationalQueue& operator=(const OperationalQueue&) = delete;
    // Closes the queue and waits for the ticket that is running. Pending tickets never run; their
    // waiters are released. Must not be called from one of the queue's own tickets: there it
    // only closes the queue, and the loop ends once that ticket returns.
    virtual ~OperationalQueue();

    // A live ticket that runs once scheduled; an empty ticket when the queue is closed.
    Ticket create_ticket(std::function<void()> function);
    // Appends a created ticket to the pending tickets; does nothing for a ticket that is not live
    // or already scheduled.
    void schedule_ticket(const Ticket& ticket);
    // Drops a ticket that has not started; waits for one that is running (returns at once when
    // called from inside that ticket).
    void cancel_ticket(const Ticket& ticket);
    // Returns when the ticket is no longer live; on the queue's own thread it runs the pending
    // tickets inline until then.
    void wait_ticket(const Ticket& ticket);
    bool has_ticket(const Ticket& ticket);
    // On the queue's own thread: runs tickets inline until the predicate holds or the queue
    // closes, and returns true. On any other thread: returns false at once.
    bool process_until(std::function<bool()> predicate);
    std::size_t ticket_count();
    std::shared_ptr<ThreadPool> get_thread_pool() const;
    // True on the worker that is running the queue's loop, while it runs it (also while it runs
    // tickets inline for a waiter on that thread); false on every other thread.
    bool is_processing_thread();

private:
    // A ticket handle points into its descriptor (shared ownership), so that a ticket costs one
    // allocation and finding its descriptor needs no second lookup object.
    struct TicketDescriptor {
        _TicketHandle handle;
        std::function<void()> function;
        // Set, under the state's mutex, once the work has been destroyed after finishing, or when
        // the ticket is cancelled or abandoned; waiters on other threads wait for it.
        bool finished = false;
        bool queued = false;
    };
    using Descriptor = std::shared_ptr<TicketDescriptor>;

    struct State {
        std::mutex mutex;
        std::thread::id processing_thread;
        std::condition_variable work_available;
        std::condition_variable loop_finished;
        // Notified only while `finish_waiters` is not zero, so that finishing costs nothing
        // when nobody waits from another thread.
        std::condition_variable ticket_finished;
        std::size_t finish_waiters = 0;
        std::deque<Descriptor> pending;
        std::map<const _TicketHandle*, Descriptor> tickets;  // ordered by handle address
        std::vector<TicketDescriptor*> running;              // innermost last
        bool closed = false;
        bool loop_scheduled = false;
        std::shared_ptr<ThreadPool> thread_pool;
    };
    using Lock = std::unique_lock<std::mutex>;
    // Evaluated with the lock held; it may release and retake it.
    using LockedPredicate = std::function<bool(Lock&)>;

    static void schedule_processing_loop(const std::shared_ptr<State>& state);
    static void run_processing_loop(const std::shared_ptr<State>& state);
    // Called and returns with the lock held; releases it while the work runs.
    static void process_tickets(State& state, Lock& lock, const LockedPredicate& done);
    // Called with the state's mutex held.
    static Descriptor find_ticket(State& state, const Ticket& ticket);
    static bool is_ticket_running(State& state, const TicketDescriptor& descriptor);
    static bool runs_loop_on_this_thread(const State& state);
    static void mark_finished(State& state, TicketDescriptor& descriptor);

    std::shared_ptr<State> state;
};

}  // namespace support

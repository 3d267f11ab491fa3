#include "support/execution/ThreadPoolExecutor.h"

#include "support/execution/DefaultThreadPool.h"
#include "support/execution/Provider.h"
#include "support/helpers/ThrowException.h"
#include "support/threads/CallAndIgnoreException.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace support {

ThreadPoolExecutor::Operation::Operation(std::shared_ptr<std::mutex> mutex, Executor::OperationType type)
    : mutex(std::move(mutex)), type(type) {}

void ThreadPoolExecutor::Operation::wait() {
    // A stopping pool hands out no valid future; there is nothing to wait for then.
    if (future.valid()) {
        future.wait();
    }
}

bool ThreadPoolExecutor::Operation::is_cancelable() const {
    return type == Executor::OperationType::Cancelable;
}

void ThreadPoolExecutor::Operation::cancel() {
    if (!is_cancelable()) {
        throw_exception<std::runtime_error>("This operation is not cancelable.");
    }
    {
        std::lock_guard<std::mutex> lock(*mutex);
        state = Cancelled;
    }
    wait();
}

void ThreadPoolExecutor::Operation::set_future(std::future<void> value) {
    future = value.share();
}

ThreadPoolExecutor::ThreadPoolExecutor(std::int32_t destruction_policy)
    : ThreadPoolExecutor(Provider<std::shared_ptr<ThreadPool>>::get(), destruction_policy) {}

ThreadPoolExecutor::ThreadPoolExecutor(std::shared_ptr<ThreadPool> thread_pool, std::int32_t destruction_policy)
    : shared_data(std::make_shared<SharedData>()),
      pool(std::move(thread_pool)),
      destruction_policy(destruction_policy) {}

ThreadPoolExecutor::~ThreadPoolExecutor() {
    close(destruction_policy);
}

std::shared_ptr<ThreadPool> ThreadPoolExecutor::get_thread_pool() const {
    return pool;
}

support::Operation ThreadPoolExecutor::execute(std::function<void()> function, OperationType type) {
    std::lock_guard<std::mutex> lock(*shared_data->mutex);
    if (shut_down) {
        return {};
    }
    auto operation = std::make_shared<Operation>(shared_data->mutex, type);
    // Posting and listing under one hold: a worker that takes the task at once finds the
    // operation listed and with its future.
    operation->set_future(
        pool->add_task([data = shared_data, weak_operation = std::weak_ptr<Operation>(operation),
                        function = std::move(function)] { run_task(data, weak_operation, function); }));
    shared_data->operations.push_back(operation);
    return support::Operation(std::shared_ptr<IOperation>(operation));
}

void ThreadPoolExecutor::run_task(const std::shared_ptr<SharedData>& data,
                                  const std::weak_ptr<Operation>& weak_operation,
                                  const std::function<void()>& function) {
    auto operation = weak_operation.lock();
    if (!operation) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(*data->mutex);
        if (operation->get_state() == Operation::Cancelled) {
            return;
        }
        operation->set_state(Operation::Started);
    }
    call_and_ignore_exception(function);
    std::lock_guard<std::mutex> lock(*data->mutex);
    auto& operations = data->operations;
    const auto it = std::find(operations.begin(), operations.end(), operation);
    if (it != operations.end()) {
        operations.erase(it);
    }
}

void ThreadPoolExecutor::schedule(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                                  OperationType type) {
    std::lock_guard<std::mutex> lock(*shared_data->mutex);
    shared_data->schedule.add_task(time_point, std::move(function), type == OperationType::Cancelable);
    if (!tick_subscription && !shut_down) {
        tick_subscription = pool->connect_tick([this] { run_due_tasks(); });
    }
}

void ThreadPoolExecutor::run_due_tasks() {
    std::vector<detail::TaskSchedule::Task> due;
    {
        std::lock_guard<std::mutex> lock(*shared_data->mutex);
        due = shared_data->schedule.filter_and_erase_tasks(std::chrono::steady_clock::now());
    }
    for (auto& [function, cancelable] : due) {
        execute(function, cancelable ? OperationType::Cancelable : OperationType::NonCancelable);
    }
}

std::vector<std::shared_ptr<ThreadPoolExecutor::Operation>> ThreadPoolExecutor::take_operations() {
    std::vector<std::shared_ptr<Operation>> taken;
    std::lock_guard<std::mutex> lock(*shared_data->mutex);
    taken.swap(shared_data->operations);
    return taken;
}

void ThreadPoolExecutor::settle(bool cancel_cancelable) {
    pending_calls.perform(operations::increment<int>, NotifyMode::All);
    for (auto taken = take_operations(); !taken.empty(); taken = take_operations()) {
        for (auto& operation : taken) {
            if (cancel_cancelable && operation->is_cancelable()) {
                operation->cancel();
            } else {
                operation->wait();
            }
        }
    }
    pending_calls.perform(operations::decrement<int>, NotifyMode::All);
    // Concurrent waits and cancels return together, once every list they took is settled.
    pending_calls.wait(0);
}

void ThreadPoolExecutor::wait() {
    settle(false);
}

void ThreadPoolExecutor::cancel() {
    settle(true);
}

void ThreadPoolExecutor::shutdown() {
    close(CancelOnDestruction);
}

void ThreadPoolExecutor::close(std::int32_t policy) {
    Subscription subscription;
    {
        std::lock_guard<std::mutex> lock(*shared_data->mutex);
        subscription = std::move(tick_subscription);
        tick_subscription = Subscription();
        shut_down = true;
    }
    // The tick callback needs the mutex to finish, so it is disconnected with the mutex released.
    subscription = Subscription();
    if (policy == CancelOnDestruction) {
        cancel();
    } else if (policy == WaitOnDestruction) {
        wait();
    }
}

}  // namespace support

#pragma once

#include "support/threads/CompositeOperation.h"
#include "support/threads/Operation.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace support {
namespace detail {

// The table of connected callbacks of one signal, shared by the signal and its connections.
// Callbacks are keyed by the identity of their shared function object; each has a dispatcher of
// its own, so that disconnecting one callback waits only for that callback's runs.
template <typename Dispatcher, template <typename...> class Scheduler, typename... Args>
class SignalImpl {
public:
    using Callback = std::function<void(Args...)>;
    using Key = std::shared_ptr<Callback>;
    using Table = std::unordered_map<Key, std::shared_ptr<Dispatcher>>;

    SignalImpl()
        : scheduler(std::make_shared<Scheduler<Args...>>([this](Args... args) { return dispatch_message(args...); })) {}

    SignalImpl(const SignalImpl&) = delete;
    SignalImpl& operator=(const SignalImpl&) = delete;

    // Connects the function; returns its key, or null (connecting nothing) for an empty function.
    Key connect(Callback callback) {
        if (!callback) {
            return nullptr;
        }
        return connect(std::make_shared<Callback>(std::move(callback)));
    }

    // Connects the key unless it is null or already connected (then it keeps its dispatcher).
    Key connect(Key key) {
        if (!key) {
            return key;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (callbacks.find(key) == callbacks.end()) {
            callbacks.emplace(key, std::make_shared<Dispatcher>());
        }
        return key;
    }

    // Removes the key and waits for its runs on other threads (not for a run on this thread).
    void disconnect(const Key& key) {
        if (!key) {
            return;
        }
        std::shared_ptr<Dispatcher> dispatcher;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = callbacks.find(key);
            if (it != callbacks.end()) {
                dispatcher = it->second;
                callbacks.erase(it);
            }
        }
        if (dispatcher) {
            dispatcher->shutdown();
        }
    }

    Operation operator()(Args... args) { return scheduler->schedule(args...); }

    // One emission: every callback connected when the table is copied runs once, unless it is
    // disconnected before its turn.
    Operation dispatch_message(Args... args) {
        CompositeOperation composite;
        if (!shut_down) {
            for (const auto& [key, dispatcher] : get_callbacks()) {
                Callback callback = *key;
                composite.insert(dispatcher->post([callback = std::move(callback), args...] { callback(args...); }));
            }
        }
        return composite;
    }

    Table get_callbacks() {
        std::lock_guard<std::mutex> lock(mutex);
        return callbacks;
    }

    // Final: no callback runs after this returns; waits for runs on other threads.
    void shutdown() {
        shut_down = true;
        for (const auto& [key, dispatcher] : get_callbacks()) {
            dispatcher->shutdown();
        }
    }

private:
    Table callbacks;
    std::mutex mutex;
    std::atomic<bool> shut_down{false};
    std::shared_ptr<Scheduler<Args...>> scheduler;
};

}  // namespace detail
}  // namespace support

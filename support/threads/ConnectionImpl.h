#pragma once

#include "support/threads/ISubscription.h"
#include "support/threads/SignalImpl.h"

#include <memory>
#include <utility>

namespace support {
namespace detail {

// One connection of a callback to a signal; outlives neither the callback's key nor, in effect,
// the signal: once the signal is gone, subscribe and unsubscribe do nothing.
template <typename Dispatcher, template <typename...> class Scheduler, typename... Args>
class ConnectionImpl : public ISubscription {
public:
    using Impl = SignalImpl<Dispatcher, Scheduler, Args...>;

    ConnectionImpl(std::weak_ptr<Impl> signal, typename Impl::Key callback)
        : signal(std::move(signal)), callback(std::move(callback)) {}

    ConnectionImpl(const ConnectionImpl&) = delete;
    ConnectionImpl& operator=(const ConnectionImpl&) = delete;

    // Disconnects; an exception from it ends the process (the destructor is noexcept).
    ~ConnectionImpl() override { unsubscribe(); }

    void subscribe() override {
        if (auto impl = signal.lock()) {
            impl->connect(callback);
        }
    }

    void unsubscribe() override {
        if (auto impl = signal.lock()) {
            impl->disconnect(callback);
        }
    }

private:
    std::weak_ptr<Impl> signal;
    typename Impl::Key callback;
};

}  // namespace detail
}  // namespace support

#pragma once

#include "support/threads/ConnectionImpl.h"
#include "support/threads/InstantaneousScheduler.h"
#include "support/threads/Operation.h"
#include "support/threads/SignalImpl.h"
#include "support/threads/Subscription.h"
#include "support/threads/SynchronousDispatcher.h"

#include <functional>
#include <memory>
#include <utility>

namespace support {
namespace detail {

// The library's observer list. Callbacks run on the emitting thread with no lock of the signal
// held. Once a disconnection (or the signal's destruction) has returned, the callback does not
// start again and its runs on other threads have finished.
template <typename Dispatcher, template <typename...> class Scheduler, typename... Args>
class Signal {
public:
    using Impl = SignalImpl<Dispatcher, Scheduler, Args...>;
    using Callback = typename Impl::Callback;

    Signal() : impl(std::make_shared<Impl>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Shuts down (waiting for runs on other threads); an exception from it ends the process.
    ~Signal() {
        if (impl) {
            impl->shutdown();
        }
    }

    Subscription connect(Callback callback) {
        auto key = impl->connect(std::move(callback));
        return Subscription(std::make_shared<ConnectionImpl<Dispatcher, Scheduler, Args...>>(std::weak_ptr<Impl>(impl),
                                                                                             std::move(key)));
    }

    Operation operator()(Args... args) { return (*impl)(args...); }

private:
    std::shared_ptr<Impl> impl;
};

}  // namespace detail

// The signal used for the thread pool's tick: callbacks without arguments, run at once.
using TickSignal = detail::Signal<SynchronousDispatcher, detail::InstantaneousScheduler>;

}  // namespace support

#include "qirstream/facade/TimeProviderScope.h"

#include "qirstream/effects/TimeProviderDefault.h"
#include "support/execution/Provider.h"

#include <mutex>
#include <utility>

namespace qirstream {

namespace {
using ClockProvider = support::Provider<std::shared_ptr<ITimeProvider>>;
}

TimeProviderScope::TimeProviderScope(std::shared_ptr<ITimeProvider> clock)
    : Installed(std::move(clock))
    , Saved(ClockProvider::get())
{
    ClockProvider::set(Installed);
}

TimeProviderScope::~TimeProviderScope()
{
    // Compare and restore as one step under the provider's own lock; get() has installed a
    // value by now, so the record is in use.
    auto& data = ClockProvider::get_provider_data();
    std::shared_ptr<ITimeProvider> released;
    {
        std::lock_guard<std::mutex> lock(data.mutex);
        if (data.has_value && data.value == Installed) {
            released = std::move(data.value);
            data.value = std::move(Saved);
        }
    }
}

} // namespace qirstream

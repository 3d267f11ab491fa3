#pragma once

#include "qirstream/model/ITimeProvider.h"

#include <memory>

namespace qirstream {

// Makes a clock the process-wide time provider for the scope's lifetime. On the way out it puts
// back what it found only while its own clock is still in force, so a scope that ends after a
// newer one began leaves the newer clock in place.
class TimeProviderScope {
public:
    explicit TimeProviderScope(std::shared_ptr<ITimeProvider> clock);
    ~TimeProviderScope();

    TimeProviderScope(const TimeProviderScope&) = delete;
    TimeProviderScope& operator=(const TimeProviderScope&) = delete;

private:
    std::shared_ptr<ITimeProvider> Installed;
    std::shared_ptr<ITimeProvider> Saved;
};

} // namespace qirstream

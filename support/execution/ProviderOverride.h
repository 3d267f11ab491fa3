#pragma once

#include "support/execution/Provider.h"

#include <utility>

namespace support {

// Installs a value in a provider for the guard's lifetime and puts the previous one back when
// it ends (building the default first when none was there). Guards of one provider restore
// correctly only when they end in the reverse order of their creation.
template <typename T, typename Ctx = detail::DefaultContext>
class ProviderOverride {
public:
    explicit ProviderOverride(T value) : saved(Provider<T, Ctx>::get()) { Provider<T, Ctx>::set(std::move(value)); }

    ProviderOverride(const ProviderOverride&) = delete;
    ProviderOverride& operator=(const ProviderOverride&) = delete;

    // A failure to restore ends the process (the destructor is noexcept).
    ~ProviderOverride() { Provider<T, Ctx>::set(std::move(saved)); }

private:
    T saved;
};

}  // namespace support

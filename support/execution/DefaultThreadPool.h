#pragma once

#include "support/execution/Provider.h"
#include "support/threads/ThreadPool.h"

#include <memory>

// The process-wide thread pool "global-tp": four workers, queued tasks dropped at destruction.
template <>
struct default_object<std::shared_ptr<support::ThreadPool>, support::detail::DefaultContext> {
    static std::shared_ptr<support::ThreadPool> get();
};

namespace support {

inline constexpr std::size_t global_thread_pool_size = 4;
inline constexpr const char* global_thread_pool_name = "global-tp";

}  // namespace support

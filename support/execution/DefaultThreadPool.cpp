#include "support/execution/DefaultThreadPool.h"

std::shared_ptr<support::ThreadPool>
default_object<std::shared_ptr<support::ThreadPool>, support::detail::DefaultContext>::get() {
    return std::make_shared<support::ThreadPool>(support::global_thread_pool_size, false,
                                                 support::global_thread_pool_name);
}
